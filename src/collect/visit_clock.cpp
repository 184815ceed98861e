#include "collect/visit_clock.h"

#include <cstdlib>

#include "logger/clock.h"
#include "logger/clock_exchange.h"
#include "logger/utc_time.h"

namespace collect {

std::optional<std::uint32_t> ShouldShow(std::chrono::system_clock::time_point utc_now,
                                        std::optional<std::int32_t> station_offset_s,
                                        const port::LocalDateTime& pc_local) {
  if (!station_offset_s) return logger::LocalTimeToDevice(pc_local);
  const std::int64_t count =
      std::chrono::duration_cast<std::chrono::seconds>(utc_now.time_since_epoch()).count() -
      logger::kUnixOf2000 + *station_offset_s;
  if (count < 0 || count > logger::kLargestCount) return std::nullopt;
  return static_cast<std::uint32_t>(count);
}

bool BeyondAllowed(std::optional<std::int64_t> drift_s, std::int64_t max_drift_s) {
  return drift_s && max_drift_s > 0 && std::llabs(*drift_s) > max_drift_s;
}

namespace {

// One read of the clock against the time it should show at its reply.
std::optional<std::int64_t> ReadDrift(devlink::TDeviceLink& link, const SyncOptions& options,
                                      bool& pc_clock_outside) {
  const logger::TClockRead read = logger::ReadClock(link);
  if (!read.Value) return std::nullopt;
  const auto should =
      ShouldShow(std::chrono::system_clock::now(), options.utc_offset_s, link.Clock().LocalNow());
  if (!should) {
    pc_clock_outside = true;
    return std::nullopt;
  }
  return std::int64_t{*read.Value} - std::int64_t{*should};
}

}  // namespace

VisitClock CheckClock(devlink::TDeviceLink& link, const SyncOptions& options) {
  VisitClock clock;
  clock.utc_offset_s =
      options.utc_offset_s.value_or(logger::PcStandardOffset(std::chrono::system_clock::now()));
  clock.drift = ReadDrift(link, options, clock.pc_clock_outside);
  if (!BeyondAllowed(clock.drift, options.clock_max_drift)) return clock;
  // The time it should show once more, just before it is sent.
  const auto should =
      ShouldShow(std::chrono::system_clock::now(), options.utc_offset_s, link.Clock().LocalNow());
  if (!should) {
    clock.pc_clock_outside = true;
    return clock;
  }
  logger::SetClockCount(link, *should);
  clock.drift_after = ReadDrift(link, options, clock.pc_clock_outside);
  clock.set = clock.drift_after && !BeyondAllowed(clock.drift_after, options.clock_max_drift);
  return clock;
}

}  // namespace collect
