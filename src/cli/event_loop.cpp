#include "cli/event_loop.h"

#include <algorithm>

namespace cli {

EventLoop::EventLoop(app::TForm1& form, port::Clock& clock)
    : form_(form), clock_(clock), generation_(form.Timer3.Generation()) {
  Track();
}

void EventLoop::Track() {
  const app::TTimer& timer = form_.Timer3;
  if (timer.Generation() == generation_) return;
  generation_ = timer.Generation();
  due_us_ = timer.Enabled() ? clock_.MonotonicUs() + std::int64_t{timer.Interval()} * 1000 : -1;
}

void EventLoop::FireIfDue() {
  if (due_us_ < 0 || clock_.MonotonicUs() < due_us_) return;
  const unsigned long before = form_.Timer3.Generation();
  const std::int64_t fired_at = due_us_;
  form_.FireTimer(form_.Timer3);
  if (form_.Timer3.Generation() == before && form_.Timer3.Enabled()) {
    // Still running: the next tick follows one interval later.
    due_us_ = fired_at + std::int64_t{form_.Timer3.Interval()} * 1000;
  } else {
    Track();
  }
}

void EventLoop::Wait(std::int64_t ms) {
  const std::int64_t end = clock_.MonotonicUs() + ms * 1000;
  for (;;) {
    Track();
    const std::int64_t now = clock_.MonotonicUs();
    if (due_us_ >= 0 && due_us_ <= end) {
      if (due_us_ > now) clock_.SleepUs(due_us_ - now);
      FireIfDue();
      continue;
    }
    if (end > now) clock_.SleepUs(end - now);
    return;
  }
}

void EventLoop::WaitForTimer(std::int64_t limit_ms) {
  const std::int64_t end = clock_.MonotonicUs() + limit_ms * 1000;
  Track();
  while (due_us_ >= 0 && clock_.MonotonicUs() < end) {
    const std::int64_t now = clock_.MonotonicUs();
    const std::int64_t until = std::min(due_us_, end);
    if (until > now) clock_.SleepUs(until - now);
    FireIfDue();
    Track();
  }
}

}  // namespace cli
