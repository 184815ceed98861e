#include "logger/clock_exchange.h"

#include "link/command_frame.h"

namespace logger {

static_assert(devlink::Command("DT").reply_length == kClockWireLength);

TClockRead ReadClock(devlink::TDeviceLink& link) {
  return devlink::ReadDecoded<SecondsSince2000>(link, "DT", ClockFromWire);
}

TClockSet SetClock(devlink::TDeviceLink& link, const port::LocalDateTime& now) {
  const std::optional<SecondsSince2000> count = LocalTimeToDevice(now);
  if (!count) return {};
  return SetClockCount(link, *count);
}

TClockSet SetClockCount(devlink::TDeviceLink& link, SecondsSince2000 count) {
  const devlink::TCommandFrame frame(link.Address(), "DP", ClockToWire(count));
  return {count, link.Send(frame.bytes())};
}

}  // namespace logger
