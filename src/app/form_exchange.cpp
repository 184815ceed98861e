/*
 * Builds and sends command frames over the window's link, then collects the reply either at once
 * after a blocking wait or later from Timer3, showing byte counts in the status panels.
 */
#include "app/form.h"
#include "link/command_table.h"

namespace app {

devlink::TCommandFrame TForm1::Frame(std::string_view letters, std::string_view payload) const {
  const std::uint8_t address = letters == "B" ? devlink::kBroadcastAddress : link_.Address();
  return devlink::TCommandFrame(address, letters, payload);
}

void TForm1::PlainSend(std::span<const std::uint8_t> bytes) {
  const std::uint32_t sent = link_.Send(bytes);
  Status.Panels[0] = "Send Bytes:" + std::to_string(sent);
}

std::uint32_t TForm1::ReadReply(std::span<std::uint8_t> into) {
  const std::uint32_t received = link_.Read(into);
  Status.Panels[1] = "Read Bytes:" + std::to_string(received);
  return received;
}

std::uint32_t TForm1::TimedRead(std::string_view letters, std::span<std::uint8_t> into) {
  const devlink::CommandSpec& command = devlink::Command(letters);
  PlainSend(Frame(letters));
  link_.Sleep(command.wait_ms);
  // The caller's buffer must hold at least the command's reply_length, since first() does not
  // check it.
  return ReadReply(into.first(command.reply_length));
}

// Timer3Timer switches the timer off again, so each call leads to one read; a second call before
// that replaces the expected length.
void TForm1::StartDeferredRead(std::uint32_t expected, unsigned delay_ms) {
  deferred_.ExpectedLength = expected;
  Timer3.SetInterval(delay_ms);
  Timer3.SetEnabled(true);
}

}  // namespace app
