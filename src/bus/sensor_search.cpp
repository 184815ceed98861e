#include "bus/sensor_search.h"

#include <array>
#include <span>
#include <string_view>

#include "bus/sensor_code.h"
#include "link/command_frame.h"
#include "link/command_table.h"

namespace bus {

TSensorSearch SearchSensors(devlink::TDeviceLink& link, std::size_t limit) {
  const devlink::CommandRow& start = devlink::Command("1W");
  const devlink::TCommandFrame frame(link.Address(), "1W", std::string(start.payload_length, 'F'));
  TSensorSearch search;
  search.Counts.Sent = link.Send(frame.Bytes());
  link.Sleep(start.wait_ms);
  std::array<std::uint8_t, kSensorCodeLength> reply{};
  while (search.Codes.size() < limit) {
    search.Counts = devlink::TimedRead(link, "1S", reply);
    const auto got = std::span<const std::uint8_t>(reply).first(search.Counts.Received);
    search.Status = devlink::ReplyOutcome(link, search.Counts.Received, 1);
    if (!IsSensorCode(got)) break;
    search.Codes.emplace_back(got.begin(), got.end());
  }
  search.AtLimit = search.Codes.size() == limit;
  return search;
}

}  // namespace bus
