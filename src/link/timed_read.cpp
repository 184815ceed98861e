#include "link/timed_read.h"

#include <algorithm>

#include "link/command_frame.h"

namespace devlink {

Outcome ReplyOutcome(const TDeviceLink& link, std::uint32_t received, std::uint32_t expected) {
  return link.LineGone() ? Outcome::line_gone : LengthOutcome(received, expected);
}

std::string ReplyText(std::span<const std::uint8_t> received) {
  const auto end = std::find(received.begin(), received.end(), std::uint8_t{0});
  return std::string(received.begin(), end);
}

TExchangeCounts TimedRead(TDeviceLink& link, std::string_view letters,
                          std::span<std::uint8_t> into) {
  const CommandRow& command = Command(letters);
  TExchangeCounts counts;
  counts.Sent = link.Send(TCommandFrame(link.Address(), letters).Bytes());
  link.Sleep(command.wait_ms);
  counts.Received = link.Read(into.first(command.reply_length));
  return counts;
}

}  // namespace devlink
