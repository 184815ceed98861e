// The headless event loop: real time passes, and Timer3 fires when its
// interval has run out, between events. An interrupt ends a wait early.
#pragma once

#include <cstdint>
#include <functional>

#include "app/form.h"
#include "cli/interrupt.h"
#include "port/clock.h"

namespace cli {

// The longest wait a script may ask for: one day. Longer is surely a slip
// of the pen, and the script is refused instead of stalling for it.
inline constexpr std::int64_t kLongestWaitMs = 24LL * 60 * 60 * 1000;

class EventLoop {
 public:
  EventLoop(app::TForm1& form, port::Clock& clock,
            std::function<bool()> interrupted = InterruptRequested);

  // Call after every event: notes a timer that was armed or stopped.
  void Track();
  // Lets `ms` milliseconds (0 to kLongestWaitMs) pass, firing the timer
  // when it is due; returns early after an interrupt.
  void Wait(std::int64_t ms);
  bool Interrupted() const { return interrupted_(); }
  // The time the loop runs by, for the subcommands' own readings of it.
  port::Clock& Clock() const { return clock_; }

 private:
  void FireIfDue();
  // Sleeps until `until_us` or an interrupt, whichever comes first.
  void SleepUntil(std::int64_t until_us);
  app::TForm1& form_;
  port::Clock& clock_;
  std::function<bool()> interrupted_;
  unsigned long generation_;
  std::int64_t due_us_ = -1;
};

}  // namespace cli
