#include "link/timed_read.h"

#include "link/command_frame.h"

namespace devlink {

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
