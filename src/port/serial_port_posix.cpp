#include "port/serial_port_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "port/clock.h"
#include "port/line_time.h"

namespace port {
namespace {

// Raw 57600 8N1; every other setting as the driver has it.
void ConfigureLine(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return;
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE);
  tio.c_cflag |= CS8;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B57600);
  cfsetospeed(&tio, B57600);
  tcsetattr(fd, TCSANOW, &tio);
  // Raise DTR; a pseudo-terminal has no modem lines and refuses, which
  // changes nothing.
  int lines = TIOCM_DTR;
  ioctl(fd, TIOCMBIS, &lines);
}

// Waits until `fd` is readable (or hung up) or `deadline_us` passes; false
// on time-out. ppoll, so that a wait ends within microseconds of its
// deadline and never before it.
bool WaitReadable(int fd, std::int64_t deadline_us) {
  for (;;) {
    const std::int64_t left = deadline_us - MonotonicNowUs();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const timespec wait{static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
    const int r = ppoll(&p, 1, &wait, nullptr);
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

// Gives up a descriptor that cannot be the port, for the reason `error`.
OpenError Refuse(int fd, int error) {
  ::close(fd);
  return OpenErrorFromErrno(error);
}

}  // namespace

PosixSerialPort::~PosixSerialPort() { Close(); }

std::optional<OpenError> PosixSerialPort::Open(const std::string& device_path) {
  if (fd_ >= 0) return OpenErrorFromErrno(EBUSY);
  // O_NONBLOCK so that the open waits neither for the modem's carrier nor,
  // on a FIFO, for the other end.
  const int fd = ::open(device_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenErrorFromErrno(errno);
  // A regular file, /dev/null or a FIFO opens as well; only a terminal has
  // line settings.
  termios current{};
  if (tcgetattr(fd, &current) != 0) return Refuse(fd, errno);
  // No sharing: the advisory lock keeps out other programs that use it
  // (root included), TIOCEXCL keeps out every other open.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return Refuse(fd, errno);
  current.c_cflag |= CLOCAL;
  tcsetattr(fd, TCSANOW, &current);
  if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) return Refuse(fd, errno);
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  ConfigureLine(fd);
  fd_ = fd;
  line_gone_ = false;
  return std::nullopt;
}

void PosixSerialPort::Close() {
  if (fd_ < 0) return;
  // The exclusive mark outlives the descriptor on a pseudo-terminal whose
  // other side stays open; clear it so the next open works.
  ioctl(fd_, TIOCNXCL);
  flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  line_gone_ = false;
}

void PosixSerialPort::PurgeReceive() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

void PosixSerialPort::PurgeTransmit() {
  if (fd_ < 0) return;
  // Only what the driver still holds is purged. A pseudo-terminal reports
  // nothing held, yet its flush drops what the far side has not read yet:
  // bytes that a real line would have sent already.
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued <= 0) return;
  tcflush(fd_, TCOFLUSH);
}

void PosixSerialPort::DrainOutput() {
  if (fd_ < 0) return;
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
  // Wait for the line time of what is queued plus a margin, not longer, so
  // that a stalled line cannot hold the program.
  const std::int64_t need_us = LineTimeUs(static_cast<std::size_t>(queued), kLineBaud) + 20'000;
  const std::int64_t deadline = MonotonicNowUs() + need_us;
  for (;;) {
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    const std::int64_t left = deadline - MonotonicNowUs();
    if (left <= 0) return;
    SystemClock().SleepUs(
        std::min(left, LineTimeUs(static_cast<std::size_t>(queued), kLineBaud) + 500));
  }
}

std::size_t PosixSerialPort::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0 || line_gone_) return 0;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, 1000) > 0) continue;
        return 0;  // a stalled line, not a gone one
      }
      line_gone_ = true;
      return 0;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t PosixSerialPort::Read(std::span<std::uint8_t> buffer) {
  if (fd_ < 0 || line_gone_ || buffer.empty()) return 0;
  const std::int64_t start = MonotonicNowUs();
  const std::int64_t total_deadline =
      start + static_cast<std::int64_t>(timeouts_.TotalLimitMs(buffer.size())) * 1000;
  const std::int64_t interval_us = std::int64_t{timeouts_.interval_ms} * 1000;
  std::size_t got = 0;
  while (got < buffer.size()) {
    std::int64_t deadline = total_deadline;
    if (got > 0 && interval_us > 0) deadline = std::min(deadline, MonotonicNowUs() + interval_us);
    if (!WaitReadable(fd_, deadline)) break;
    const ssize_t n = ::read(fd_, buffer.data() + got, buffer.size() - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // EIO (a USB adapter pulled out) or end of file (the far side of a
    // pseudo-terminal closed; poll said hung up): the device is gone, and
    // the read has failed, whatever arrived before.
    if (n <= 0) {
      line_gone_ = true;
      return 0;
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace port
