/*
 * Reads the system's wall clock and monotonic clock, and sleeps against the latter, so that
 * setting the wall clock neither stretches nor cuts a wait.
 */
#include "port/clock.h"

#include <cerrno>
#include <ctime>

namespace port {

LocalDateTime SystemClock::LocalNow() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::int64_t MonotonicNowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

std::int64_t SystemClock::MonotonicUs() const { return MonotonicNowUs(); }

void SystemClock::SleepUs(std::int64_t duration_us) {
  if (duration_us <= 0) return;
  // An absolute deadline keeps the wait accurate when a signal interrupts it.
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  // Starting 0.7 s into a second, a wait of 2500000 us gives ns = 1200000000: 2 s plus 1 carried,
  // and 200000000 ns left.
  std::int64_t ns = deadline.tv_nsec + (duration_us % 1000000) * 1000;
  deadline.tv_sec += static_cast<time_t>(duration_us / 1000000 + ns / 1000000000);
  deadline.tv_nsec = static_cast<long>(ns % 1000000000);
  // clock_nanosleep returns the error number itself instead of setting errno.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace port
