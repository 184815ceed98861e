/*
 * Stands in for the screen, the operator and the passing of time around a window model. What the
 * form shows goes into one event list in order, and questions are answered from queues that the
 * test fills beforehand. Wait moves the virtual clock and plays the event loop's part for Timer3.
 */
#include "support/form_fixture.h"

#include "link/command_frame.h"

namespace testing_support {

void RecordingServices::ShowMessage(const std::string& text) {
  events.push_back({"message", text, "", 0});
  if (inside_modal_box) inside_modal_box();
}

// The event is recorded before the hook runs, so whatever a timer shows inside the box comes later
// in the list. The answer is taken after the hook, so a question asked within it uses up the
// earlier answer.
bool RecordingServices::Confirm(const std::string& text, const std::string& title) {
  events.push_back({"confirm", text, title, 0});
  if (inside_modal_box) inside_modal_box();
  if (answers.empty()) return false;
  const bool yes = answers.front();
  answers.pop_front();
  return yes;
}

void RecordingServices::ShowError(const std::string& message) {
  events.push_back({"error", message, "", 0});
}

bool RecordingServices::RunFileDialog(app::TFileDialog& dialog) {
  events.push_back({dialog.DialogMode == app::TFileDialog::Mode::open ? "open" : "save",
                    dialog.FileName, "", dialog.FilterIndex});
  // An empty entry is a cancel and is used up; an empty queue cancels as well. Either way the
  // dialog keeps its file name.
  if (choices.empty() || !choices.front()) {
    if (!choices.empty()) choices.pop_front();
    return false;
  }
  dialog.FileName = *choices.front();
  choices.pop_front();
  return true;
}

std::optional<std::string> RecordingServices::AskText(const std::string& prompt,
                                                      const std::string& text) {
  events.push_back({"ask", text, prompt, 0});
  if (typed.empty()) return std::nullopt;
  std::optional<std::string> answer = typed.front();
  typed.pop_front();
  return answer;
}

void RecordingServices::Repaint(const app::TObject&) { ++repaints; }

bool RecordingServices::StopRequested() {
  ++stop_polls;
  return stop_at_poll && stop_polls >= *stop_at_poll;
}

std::vector<std::string> RecordingServices::Messages() const {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.kind == "message") out.push_back(e.text);
  return out;
}

std::vector<std::string> RecordingServices::Errors() const {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.kind == "error") out.push_back(e.text);
  return out;
}

FormFixture::FormFixture(bool with_device, std::uint8_t address, std::string entry,
                         std::string archive) {
  if (with_device) device = &bus.AddDevice(address, std::move(entry));
  // The plain pointer is taken before the move, which leaves memory_port null.
  auto memory_port = std::make_unique<port::MemoryPort>(line, &bus, kTestDevice);
  port = memory_port.get();
  app::FormOptions options;
  options.startup_device = kTestDevice;
  options.archive = std::move(archive);
  form = std::make_unique<app::TForm1>(services, clock, std::move(memory_port), options);
  form->Create();
  // Drops the start-up traffic, so that Wire() begins with what the test causes.
  port->ClearEvents();
}

void FormFixture::Wait(std::int64_t ms) {
  const std::int64_t end = clock.MonotonicUs() + ms * 1000;
  for (;;) {
    app::TTimer& timer = form->Timer3;
    // A changed generation means the timer was set anew, and its interval counts from the moment
    // this loop notices it.
    if (timer.Generation() != timer_generation) {
      timer_generation = timer.Generation();
      timer_armed_us = timer.Enabled() ? clock.MonotonicUs() : -1;
    }
    if (timer_armed_us >= 0) {
      const std::int64_t due = timer_armed_us + std::int64_t{timer.Interval()} * 1000;
      if (due <= end) {
        clock.AdvanceToUs(due);
        // Disarmed before firing, so the timer fires again only if its generation changes. With an
        // interval of 100 ms set anew at each firing, Wait(250) fires at 100 and 200 and leaves
        // 300 for a later call.
        timer_armed_us = -1;
        form->FireTimer(timer);
        continue;
      }
    }
    clock.AdvanceToUs(end);
    return;
  }
}

std::vector<std::uint8_t> FrameBytes(std::uint8_t address, const std::string& letters,
                                     const std::string& payload) {
  devlink::TCommandFrame frame(address, letters, payload);
  return {frame.Bytes().begin(), frame.Bytes().end()};
}

}  // namespace testing_support
