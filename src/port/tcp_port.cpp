#include "port/tcp_port.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "port/clock.h"
#include "port/fd_io.h"
#include "port/name_lookup.h"
#include "port/tcp_location.h"

namespace port {
namespace {

// A network that takes this long on top of the line time has lost the
// bytes for the exchange anyway.
constexpr std::int64_t kNetworkMarginUs = 500'000;

// Waits until the connect of `fd` has ended; the errno it ended with, 0 when
// it is connected.
int AwaitConnect(int fd, std::int64_t deadline_us) {
  for (;;) {
    const std::int64_t left_ms = (deadline_us - MonotonicNowUs() + 999) / 1000;
    if (left_ms <= 0) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    const int r = poll(&p, 1, static_cast<int>(left_ms));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    if (r == 0) continue;  // the deadline check above ends it
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }
}

struct Connection {
  int fd = -1;
  int error = 0;  // why there is none
};

// A connected socket to one of `addresses`, tried in turn until the
// deadline; otherwise the errno of the last attempt.
Connection Connect(const addrinfo* addresses, std::int64_t deadline_us) {
  int error = ETIMEDOUT;
  for (const addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
    const int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) error = AwaitConnect(fd, deadline_us);
    if (error == 0) return {fd, 0};
    ::close(fd);
    if (error == ETIMEDOUT) break;  // no time left for the other addresses
  }
  return {-1, error};
}

// A connection that dies without a word (a modem that loses its network,
// a server switched off) is found within about a minute: after 30 s
// without traffic the kernel probes it, and after 3 unanswered probes 10 s
// apart the line is gone, instead of showing as time-outs for hours.
void KeepAlive(int fd) {
  const int on = 1;
  const int idle_s = 30;
  const int interval_s = 10;
  const int probes = 3;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle_s, sizeof idle_s);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval_s, sizeof interval_s);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

ssize_t SendNoSignal(int fd, const void* data, std::size_t size) {
  // A connection the server has reset gives EPIPE here, not SIGPIPE.
  return ::send(fd, data, size, MSG_NOSIGNAL);
}

}  // namespace

TcpPort::~TcpPort() { Close(); }

std::optional<OpenError> TcpPort::Open(const std::string& location) {
  if (fd_ >= 0) return OpenErrorFromErrno(EBUSY);
  const std::optional<TcpLocation> where = ParseTcpLocation(location);
  if (!where) return OpenError{OpenCause::no_device, "not an address of the form tcp://HOST:PORT"};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  // The lookup and the connection share the connect time-out.
  const std::int64_t deadline_us = MonotonicNowUs() + connect_timeout_.count() * 1000;
  const LookupResult lookup = LookUp(where->host, where->port, hints, connect_timeout_, resolve_);
  if (lookup.timed_out)
    return OpenError{OpenCause::no_device, "the name " + where->host + " was not found in time"};
  if (lookup.error == EAI_SYSTEM) return OpenErrorFromErrno(lookup.system_errno);
  if (lookup.error != 0) return OpenError{OpenCause::no_device, gai_strerror(lookup.error)};
  const Connection connection = Connect(lookup.addresses.get(), deadline_us);
  if (connection.fd < 0) return OpenErrorFromErrno(connection.error);
  // A frame goes out at once instead of waiting for the previous one's
  // acknowledgement.
  const int on = 1;
  setsockopt(connection.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  KeepAlive(connection.fd);
  fd_ = connection.fd;
  line_gone_ = false;
  return std::nullopt;
}

void TcpPort::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  line_gone_ = false;
}

void TcpPort::PurgeReceive() {
  if (fd_ < 0 || line_gone_) return;
  std::uint8_t scratch[4096];
  for (;;) {
    const ssize_t n = ::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    // End of file or a reset: the server has closed the line.
    line_gone_ = true;
    return;
  }
}

void TcpPort::PurgeTransmit() {
  // Nothing to drop: what Write handed to the kernel belongs to the
  // connection, which delivers it; nothing waits in this program.
}

void TcpPort::DrainOutput() {
  // The send queue holds what the server has not acknowledged yet.
  if (fd_ >= 0 && !line_gone_) DrainQueue(fd_, kNetworkMarginUs);
}

std::size_t TcpPort::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0 || line_gone_) return 0;
  const IoResult result = WriteAll(fd_, bytes, SendNoSignal);
  line_gone_ = result.gone;
  return result.count;
}

bool TcpPort::CheckLine() {
  if (fd_ >= 0 && !line_gone_ && HungUp(fd_)) line_gone_ = true;
  return line_gone_;
}

std::size_t TcpPort::Read(std::span<std::uint8_t> buffer) {
  if (fd_ < 0 || line_gone_ || buffer.empty()) {
    last_read_end_ = line_gone_ ? ReadEnd::gone : fd_ < 0 ? ReadEnd::time_limit : ReadEnd::full;
    return 0;
  }
  const IoResult result = ReadWithTimeouts(fd_, buffer, timeouts_);
  line_gone_ = result.gone;
  last_read_end_ = result.end;
  return result.count;
}

}  // namespace port
