// Time as the program sees it: the PC's local wall clock, a monotonic clock
// for waits and time-outs, and sleep. Tests use VirtualClock, on which a
// 100 ms wait costs no real time.
#pragma once

#include <cstdint>

namespace port {

struct LocalDateTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime LocalNow() const = 0;
  // Microseconds on a monotonic scale with an arbitrary origin.
  virtual std::int64_t MonotonicUs() const = 0;
  virtual void SleepUs(std::int64_t duration_us) = 0;

  void SleepMs(std::int64_t duration_ms) { SleepUs(duration_ms * 1000); }
};

// Now on the machine's monotonic clock, in microseconds: what SystemClock
// reads, for the parts that wait on the operating system themselves.
std::int64_t MonotonicNowUs();

// The real clock of the machine.
class SystemClock final : public Clock {
 public:
  LocalDateTime LocalNow() const override;
  std::int64_t MonotonicUs() const override;
  void SleepUs(std::int64_t duration_us) override;
};

// A clock that moves only when told to: sleep advances it at once.
class VirtualClock final : public Clock {
 public:
  LocalDateTime LocalNow() const override { return local_; }
  std::int64_t MonotonicUs() const override { return now_us_; }
  void SleepUs(std::int64_t duration_us) override { AdvanceUs(duration_us); }

  void AdvanceUs(std::int64_t duration_us) {
    if (duration_us > 0) now_us_ += duration_us;
  }
  void AdvanceToUs(std::int64_t time_us) {
    if (time_us > now_us_) now_us_ = time_us;
  }
  void SetLocal(const LocalDateTime& local) { local_ = local; }

 private:
  std::int64_t now_us_ = 0;
  LocalDateTime local_{2026, 12, 22, 10, 30, 0};
};

}  // namespace port
