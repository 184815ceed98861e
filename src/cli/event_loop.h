// The headless event loop: real time passes, and Timer3 fires when its
// interval has run out, between events.
#pragma once

#include <cstdint>

#include "app/form.h"
#include "port/clock.h"

namespace cli {

// The longest wait a script may ask for: one day. Longer is surely a slip
// of the pen, and the script is refused instead of stalling for it.
inline constexpr std::int64_t kLongestWaitMs = 24LL * 60 * 60 * 1000;

class EventLoop {
 public:
  EventLoop(app::TForm1& form, port::Clock& clock);

  // Call after every event: notes a timer that was armed or stopped.
  void Track();
  // Lets `ms` milliseconds (0 to kLongestWaitMs) pass, firing the timer
  // when it is due.
  void Wait(std::int64_t ms);
  // Waits until the timer has fired and is no longer armed, at most `limit_ms`.
  void WaitForTimer(std::int64_t limit_ms);
  bool TimerArmed() const { return due_us_ >= 0; }

 private:
  void FireIfDue();
  app::TForm1& form_;
  port::Clock& clock_;
  unsigned long generation_;
  std::int64_t due_us_ = -1;
};

}  // namespace cli
