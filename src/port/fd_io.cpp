#include "port/fd_io.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "port/clock.h"
#include "port/line_time.h"

namespace port {
namespace {

// Waits until `fd` is readable (or hung up) or `deadline_us` passes; false
// on time-out. ppoll, so that a wait ends within microseconds of its
// deadline and never before it.
bool WaitReadable(int fd, std::int64_t deadline_us) {
  for (;;) {
    const std::int64_t left = deadline_us - MonotonicNowUs();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const timespec wait{static_cast<time_t>(left / 1000000),
                        static_cast<long>(left % 1000000) * 1000};
    const int r = ppoll(&p, 1, &wait, nullptr);
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

}  // namespace

bool HungUp(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  int r = 0;
  do r = ::poll(&p, 1, 0);
  while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
}

IoResult ReadWithTimeouts(int fd, std::span<std::uint8_t> buffer, const ReadTimeouts& timeouts) {
  const std::int64_t start = MonotonicNowUs();
  const std::int64_t total_deadline =
      start + static_cast<std::int64_t>(timeouts.TotalLimitMs(buffer.size())) * 1000;
  const std::int64_t interval_us = std::int64_t{timeouts.interval_ms} * 1000;
  std::size_t got = 0;
  bool interval_ended = false;
  while (got < buffer.size()) {
    std::int64_t deadline = total_deadline;
    if (got > 0 && interval_us > 0) deadline = std::min(deadline, MonotonicNowUs() + interval_us);
    if (!WaitReadable(fd, deadline)) {
      interval_ended = deadline < total_deadline;
      break;
    }
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // EIO (a USB adapter pulled out), a reset connection, or end of file
    // (the far side of a pseudo-terminal or of the connection closed; poll
    // said hung up): the line is gone, and the read has failed, whatever
    // arrived before.
    if (n <= 0) return {0, true, ReadEnd::gone};
    got += static_cast<std::size_t>(n);
  }
  return {got, false, EndOfRead(got, buffer.size(), timeouts, interval_ended)};
}

IoResult WriteAll(int fd, std::span<const std::uint8_t> bytes, WriteSome write_some) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write_some(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 1000) > 0) continue;
        return {0, false};  // a stalled line, not a gone one
      }
      return {0, true};
    }
    done += static_cast<std::size_t>(n);
  }
  return {done, false};
}

void DrainQueue(int fd, std::int64_t margin_us) {
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
  const std::int64_t deadline =
      MonotonicNowUs() + LineTimeUs(static_cast<std::size_t>(queued), kLineBaud) + margin_us;
  for (;;) {
    if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
    const std::int64_t left = deadline - MonotonicNowUs();
    if (left <= 0) return;
    SystemClock().SleepUs(
        std::min(left, LineTimeUs(static_cast<std::size_t>(queued), kLineBaud) + 500));
  }
}

}  // namespace port
