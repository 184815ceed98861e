#include "logger/clock_exchange.h"

#include "link/command_frame.h"

namespace logger {

static_assert(devlink::Command("DT").reply_length == kClockWireLength);

TClockRead ReadClock(devlink::TDeviceLink& link) {
  return devlink::ReadDecoded<SecondsSince2000>(link, "DT", ClockFromWire);
}

TClockSet SetClock(devlink::TDeviceLink& link, const port::LocalDateTime& now) {
  TClockSet result;
  result.Time = now;
  result.Count = LocalTimeToDevice(now);
  if (!result.Count) return result;
  const devlink::TCommandFrame frame(link.Address(), "DP", ClockToWire(*result.Count));
  result.Sent = link.Send(frame.Bytes());
  return result;
}

}  // namespace logger
