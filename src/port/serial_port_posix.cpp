#include "port/serial_port_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "port/fd_io.h"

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
  // It stays O_NONBLOCK: reads wait in poll, and a write to a line that
  // takes nothing (a stalled adapter, flow control held off) gives up
  // instead of holding the program past any signal.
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
  if (fd_ >= 0) DrainQueue(fd_, 20'000);
}

std::size_t PosixSerialPort::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0 || line_gone_) return 0;
  const IoResult result = WriteAll(fd_, bytes, ::write);
  line_gone_ = result.gone;
  return result.count;
}

bool PosixSerialPort::CheckLine() {
  if (fd_ >= 0 && !line_gone_ && HungUp(fd_)) line_gone_ = true;
  return line_gone_;
}

std::size_t PosixSerialPort::Read(std::span<std::uint8_t> buffer) {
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
