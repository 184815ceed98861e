// A started window model on the in-memory line with a simulated device,
// a virtual clock and window services that record every box and dialog.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form.h"
#include "port/clock.h"
#include "port/memory_port.h"
#include "sim/sim_bus.h"

namespace testing_support {

// Records what the window showed; confirmations, dialogs and text inputs
// answer from queues (empty: No, cancel).
class RecordingServices final : public app::WindowServices {
 public:
  struct Event {
    std::string kind;  // "message", "confirm", "error", "open", "save", "ask"
    std::string text;  // message, question, file name or text proposed
    std::string title;
    int filter_index = 0;
  };
  void ShowMessage(const std::string& text) override;
  bool Confirm(const std::string& text, const std::string& title) override;
  void ShowError(const std::string& message) override;
  bool RunFileDialog(app::TFileDialog& dialog) override;
  std::optional<std::string> AskText(const std::string& prompt, const std::string& text) override;
  void Repaint(const app::TObject& control) override;
  // Counts the polls; the operator asks for the stop at poll `stop_at_poll`
  // (from 1; never when unset) and keeps asking from then on.
  bool StopRequested() override;

  std::vector<Event> events;
  std::deque<bool> answers;
  std::deque<std::optional<std::string>> choices;
  std::deque<std::optional<std::string>> typed;  // answers of AskText
  int repaints = 0;
  std::size_t stop_polls = 0;
  std::optional<std::size_t> stop_at_poll;
  // Called inside a message box, where Timer3 may fire.
  std::function<void()> inside_modal_box;

  // The texts of the message boxes shown, in order.
  std::vector<std::string> Messages() const;
  std::vector<std::string> Errors() const;
  void Clear() { events.clear(); }
};

inline constexpr const char* kTestDevice = "/dev/test-line";

struct FormFixture {
  // A device at `address` with search entry `entry` is on the bus unless
  // `with_device` is false. The form is created (FormCreate has run); its
  // menu "Archive" works on `archive` ("": none).
  explicit FormFixture(bool with_device = true, std::uint8_t address = 254,
                       std::string entry = "T12345FE", std::string archive = "");

  // Lets `ms` pass and fires Timer3 if it is due, as the event loop would.
  void Wait(std::int64_t ms);
  // Bytes written to the port since the last ClearWire().
  std::vector<std::uint8_t> Wire() const { return port->WrittenBytes(); }
  void ClearWire() { port->ClearEvents(); }

  port::VirtualClock clock;
  port::MemoryLine line{clock};
  sim::SimBus bus;
  sim::SimDevice* device = nullptr;
  RecordingServices services;
  port::MemoryPort* port = nullptr;
  std::unique_ptr<app::TForm1> form;
  std::int64_t timer_armed_us = -1;
  unsigned long timer_generation = 0;
};

// A frame as bytes: 23 x 0xFF, address, letters, payload.
std::vector<std::uint8_t> FrameBytes(std::uint8_t address, const std::string& letters,
                                     const std::string& payload = "");

}  // namespace testing_support
