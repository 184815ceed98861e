#include "firmware/bootloader.h"

#include "link/command_frame.h"
#include "link/command_table.h"

namespace firmware {

std::array<EntryStep, 3> EnterBootloaderSteps(std::uint8_t address, char letter) {
  const char letters[] = {'L', letter};
  const devlink::TCommandFrame frame(address, std::string_view(letters, 2));
  const auto all = frame.Bytes();
  const auto prefix = frame.Prefix(frame.Size() - 1);
  const std::uint32_t wait = devlink::Command("L").wait_ms;
  return {{
      {0, true, {prefix.begin(), prefix.end()}},
      {wait, false, {'L'}},
      {wait, false, {all.begin(), all.end()}},
  }};
}

std::uint32_t EnterBootloader(devlink::TDeviceLink& link, char letter) {
  std::uint32_t written = 0;
  for (const EntryStep& step : EnterBootloaderSteps(link.Address(), letter)) {
    if (step.wait_ms > 0) link.Sleep(step.wait_ms);
    written = step.purge_first ? link.Send(step.bytes) : link.Write(step.bytes);
  }
  return written;
}

std::uint32_t RequestBootloaderVersion(devlink::TDeviceLink& link) {
  const std::uint32_t sent = EnterBootloader(link, kEnterForVersion);
  link.PurgeReceive();
  return sent;
}

TBootloaderVersion ReadBootloaderVersion(devlink::TDeviceLink& link) {
  const devlink::CommandRow& version = devlink::Command("LV");
  TBootloaderVersion result;
  result.Counts.Sent = RequestBootloaderVersion(link);
  link.Sleep(version.wait_ms);
  std::vector<std::uint8_t> reply(version.reply_length);
  result.Counts.Received = link.Read(reply);
  result.Status = devlink::ReplyOutcome(link, result.Counts.Received, version.reply_length);
  if (result.Status == devlink::Outcome::ok) result.Value = devlink::ReplyText(reply);
  return result;
}

}  // namespace firmware
