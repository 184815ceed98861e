#include "collect/visit_clock.h"

#include <cstdlib>
#include <ctime>

#include "logger/clock.h"
#include "logger/clock_exchange.h"

namespace collect {

std::optional<std::int32_t> ParseUtcOffset(std::string_view text) {
  const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':' || !digit(1) ||
      !digit(2) || !digit(4) || !digit(5))
    return std::nullopt;
  const int hours = (text[1] - '0') * 10 + (text[2] - '0');
  const int minutes = (text[4] - '0') * 10 + (text[5] - '0');
  if (hours > 14 || minutes > 59) return std::nullopt;
  const std::int32_t seconds = hours * 3600 + minutes * 60;
  return text[0] == '-' ? -seconds : seconds;
}

std::int32_t PcStandardOffset(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  localtime_r(&seconds, &local);
  return static_cast<std::int32_t>(local.tm_gmtoff - (local.tm_isdst > 0 ? 3600 : 0));
}

std::string UtcText(std::int64_t unix_seconds) {
  const auto seconds = static_cast<std::time_t>(unix_seconds);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::optional<std::uint32_t> ShouldShow(std::chrono::system_clock::time_point utc_now,
                                        std::optional<std::int32_t> station_offset_s,
                                        const port::LocalDateTime& pc_local) {
  if (!station_offset_s) return logger::LocalTimeToDevice(pc_local);
  const std::int64_t count =
      std::chrono::duration_cast<std::chrono::seconds>(utc_now.time_since_epoch()).count() -
      946684800 + *station_offset_s;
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
      options.utc_offset_s.value_or(PcStandardOffset(std::chrono::system_clock::now()));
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
