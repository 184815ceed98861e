#include "cli/event_loop.h"

#include <algorithm>
#include <utility>

namespace cli {

namespace {

// How long a wait sleeps before it looks for an interrupt again.
constexpr std::int64_t kInterruptCheckUs = 50'000;

}  // namespace

EventLoop::EventLoop(app::TForm1& form, port::Clock& clock, std::function<bool()> interrupted)
    : form_(form),
      clock_(clock),
      interrupted_(std::move(interrupted)),
      generation_(form.Timer3.Generation()) {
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

void EventLoop::SleepUntil(std::int64_t until_us) {
  for (;;) {
    const std::int64_t left = until_us - clock_.MonotonicUs();
    if (left <= 0 || Interrupted()) return;
    clock_.SleepUs(std::min(left, kInterruptCheckUs));
  }
}

void EventLoop::Wait(std::int64_t ms) {
  const std::int64_t end = clock_.MonotonicUs() + ms * 1000;
  while (!Interrupted()) {
    Track();
    if (due_us_ >= 0 && due_us_ <= end) {
      SleepUntil(due_us_);
      if (!Interrupted()) FireIfDue();
      continue;
    }
    SleepUntil(end);
    return;
  }
}

}  // namespace cli
