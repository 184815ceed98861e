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
  if (const std::optional<SecondsSince2000> count = LocalTimeToDevice(now)) {
    const TClockSet sent = SetClockCount(link, *count);
    result.Count = sent.Count;
    result.Sent = sent.Sent;
  }
  return result;
}

TClockSet SetClockCount(devlink::TDeviceLink& link, SecondsSince2000 count) {
  const devlink::TCommandFrame frame(link.Address(), "DP", ClockToWire(count));
  TClockSet result;
  result.Count = count;
  result.Sent = link.Send(frame.Bytes());
  return result;
}

}  // namespace logger
