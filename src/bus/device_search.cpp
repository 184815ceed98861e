#include "bus/device_search.h"

#include <array>

#include "bus/search_reply.h"
#include "link/command_frame.h"
#include "link/command_table.h"

namespace bus {

std::uint32_t RequestDeviceSearch(devlink::TDeviceLink& link) {
  return link.Send(devlink::TCommandFrame(devlink::kBroadcastAddress, "B").Bytes());
}

TDeviceSearch DeviceSearchOf(const devlink::TDeviceLink& link,
                             std::span<const std::uint8_t> received) {
  TDeviceSearch search;
  search.Entries = SearchReplyEntries(received);
  search.Counts = {link.BytesWritten(), static_cast<std::uint32_t>(received.size())};
  search.Status = devlink::ReplyOutcome(link, search.Counts.Received, 1);
  return search;
}

TDeviceSearch SearchDevices(devlink::TDeviceLink& link) {
  const devlink::CommandRow& search = devlink::Command("B");
  RequestDeviceSearch(link);
  link.Sleep(search.wait_ms);
  std::array<std::uint8_t, kSearchReplyLength> reply{};
  const std::uint32_t received = link.Read(std::span(reply).first(search.reply_length));
  return DeviceSearchOf(link, std::span<const std::uint8_t>(reply).first(received));
}

}  // namespace bus
