// The search of the devices on the bus: the broadcast "B", then, once its
// wait has passed, one read of the entries that came (8 characters each,
// at most 32).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/device_link.h"
#include "link/outcome.h"
#include "link/timed_read.h"

namespace bus {

struct TDeviceSearch {
  std::vector<std::string> Entries;  // in the order they came
  // ok when any byte came: a reply is as long as the devices that answer.
  devlink::Outcome Status = devlink::Outcome::no_answer;
  devlink::TExchangeCounts Counts;
};

// The search's request: the broadcast frame "B" as a plain send; returns
// the count written. Its reply is read `Command("B").wait_ms` later.
std::uint32_t RequestDeviceSearch(devlink::TDeviceLink& link);
// The search's result from the reply that came (`received`, read on `link`
// after the request).
TDeviceSearch DeviceSearchOf(const devlink::TDeviceLink& link,
                             std::span<const std::uint8_t> received);
// The whole search: the request, its wait, then one read of the reply.
TDeviceSearch SearchDevices(devlink::TDeviceLink& link);

}  // namespace bus
