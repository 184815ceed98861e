#include "sim/pty_host.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <vector>

#include "port/clock.h"
#include "port/line_time.h"

namespace sim {
namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

void PacedResponder::Send(const std::string& bytes, std::int64_t at_us) {
  if (bytes.empty()) return;
  Answer answer{at_us, bytes};
  if (baud_ != 0) {
    answer.start_us = std::max(at_us, line_free_us_);
    line_free_us_ = DueUs(answer, bytes.size());
  }
  queue_.push_back(std::move(answer));
}

// Computed from the start of the answer, so that rounding never adds up.
std::int64_t PacedResponder::DueUs(const Answer& answer, std::size_t index) const {
  if (baud_ == 0) return answer.start_us;
  return answer.start_us + port::LineTimeUs(index, baud_);
}

std::size_t PacedResponder::GroupEnd(const Answer& answer) const {
  return std::min(answer.sent + fifo_, answer.bytes.size());
}

std::optional<std::int64_t> PacedResponder::NextDueUs() const {
  if (queue_.empty()) return std::nullopt;
  const Answer& answer = queue_.front();
  return DueUs(answer, GroupEnd(answer) - 1);
}

std::string PacedResponder::TakeDue(std::int64_t now_us) {
  std::string due;
  while (!queue_.empty()) {
    Answer& answer = queue_.front();
    std::size_t end = answer.sent;
    while (end < answer.bytes.size()) {
      const std::size_t group_end = std::min(end + fifo_, answer.bytes.size());
      if (DueUs(answer, group_end - 1) > now_us) break;
      end = group_end;
    }
    due.append(answer.bytes, answer.sent, end - answer.sent);
    answer.sent = end;
    if (end < answer.bytes.size()) break;
    queue_.pop_front();
  }
  return due;
}

PtyHost::PtyHost(SimBus& bus, std::uint32_t baud, std::size_t fifo)
    : bus_(bus), responder_(baud, fifo) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0) Fail("posix_openpt");
  std::array<char, 128> name{};
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, name.data(), name.size()) != 0) {
    const int error = errno;
    ::close(master_);
    errno = error;
    Fail("pseudo-terminal slave");
  }
  slave_path_ = name.data();
  own_slave_ = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (own_slave_ < 0) {
    const int error = errno;
    ::close(master_);
    errno = error;
    Fail(slave_path_.c_str());
  }
  // Only the programs' opens count: the sim's own came before the watch.
  opens_watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (opens_watch_ >= 0 &&
      inotify_add_watch(opens_watch_, slave_path_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    ::close(opens_watch_);
    opens_watch_ = -1;
  }
  // Raw from the start: a new terminal echoes and edits lines, which would
  // send the program's own bytes back before it has set the line itself.
  termios tio{};
  if (tcgetattr(own_slave_, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(own_slave_, TCSANOW, &tio);
  }
}

PtyHost::~PtyHost() {
  if (opens_watch_ >= 0) ::close(opens_watch_);
  ::close(own_slave_);
  ::close(master_);
}

void PtyHost::ReceiveFromProgram() {
  std::array<std::uint8_t, 4096> buffer{};
  for (;;) {
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) Fail("reading the pseudo-terminal");
    const std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(n));
    if (on_bytes) on_bytes(bytes);
    // A pseudo-terminal does not pace what the program writes: the bytes
    // of one read arrived together.
    bus_.Receive(bytes, port::MonotonicNowUs(), responder_, 0);
    const auto& frames = bus_.frames();
    for (; frames_reported_ < frames.size(); ++frames_reported_)
      if (on_frame) on_frame(frames[frames_reported_]);
  }
}

void PtyHost::SendDue() {
  const std::string due = responder_.TakeDue(port::MonotonicNowUs());
  std::size_t done = 0;
  while (done < due.size()) {
    const ssize_t n = ::write(master_, due.data() + done, due.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // The terminal's input is full (nobody reads the port): the rest is
    // lost, as on a line whose receiver does not take its bytes.
    if (n < 0 && errno == EAGAIN) return;
    if (n < 0) Fail("writing the pseudo-terminal");
    done += static_cast<std::size_t>(n);
  }
}

void PtyHost::FollowOpens() {
  alignas(inotify_event) std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = ::read(opens_watch_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      if (event->mask & IN_OPEN) ++programs_open_;
      if ((event->mask & IN_CLOSE) && --programs_open_ <= 0) {
        programs_open_ = 0;
        ioctl(own_slave_, TIOCNXCL);
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

void PtyHost::Serve(std::span<const int> watch, const std::function<bool(int fd)>& stop) {
  // The opens' watch (or an unused slot) comes second, then `watch`.
  std::vector<pollfd> fds{{master_, POLLIN, 0}, {opens_watch_, POLLIN, 0}};
  for (int fd : watch) fds.push_back({fd, POLLIN, 0});
  for (;;) {
    SendDue();
    timespec wait{};
    timespec* timeout = nullptr;
    if (auto due = responder_.NextDueUs()) {
      const std::int64_t left = std::max<std::int64_t>(*due - port::MonotonicNowUs(), 0);
      wait = {static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
      timeout = &wait;
    }
    const int ready = ppoll(fds.data(), fds.size(), timeout, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) Fail("ppoll");
    if (fds[0].revents != 0) ReceiveFromProgram();
    if (fds[1].revents != 0) FollowOpens();
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents == 0 || !stop(fds[i].fd)) continue;
      // What the program wrote before the stop still reaches the devices
      // (and the frame log).
      ReceiveFromProgram();
      return;
    }
  }
}

}  // namespace sim
