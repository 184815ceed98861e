// The logger's clock on the wire: "DT" reads it, "DP" sets it.
#pragma once

#include <cstdint>
#include <optional>

#include "link/device_link.h"
#include "link/timed_read.h"
#include "logger/clock.h"
#include "port/clock.h"

namespace logger {

using TClockRead = devlink::TReadResult<SecondsSince2000>;

// The timed read of "DT": the count of its eight characters.
TClockRead ReadClock(devlink::TDeviceLink& link);

struct TClockSet {
  // The count sent; nullopt when the local time has none, and nothing went
  // out.
  std::optional<SecondsSince2000> Count;
  std::uint32_t Sent = 0;      // bytes of the "DP" frame written
  port::LocalDateTime Time{};  // the PC's local time it was set to
};

// Sets the logger's clock to the PC's local time `now`, the summer hour
// taken off. No reply is awaited.
TClockSet SetClock(devlink::TDeviceLink& link, const port::LocalDateTime& now);
// Sets the logger's clock to `count`. No reply is awaited.
TClockSet SetClockCount(devlink::TDeviceLink& link, SecondsSince2000 count);

}  // namespace logger
