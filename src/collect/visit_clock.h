// The loggers' standard time and their clock at each visit. A logger keeps
// standard time all year; its station's `utc_offset` is that time's offset
// from UTC, else the PC's time zone gives its standard offset.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "collect/sync_result.h"
#include "link/device_link.h"
#include "logger/utc_time.h"
#include "port/clock.h"

namespace collect {

// The count a logger's clock should show: UTC now plus the station's
// offset where it has one, else the PC's local time with the summer hour
// taken off (as "clock set" computes it); none when that lies before 2000
// or past the largest count (2136).
std::optional<std::uint32_t> ShouldShow(std::chrono::system_clock::time_point utc_now,
                                        std::optional<std::int32_t> station_offset_s,
                                        const port::LocalDateTime& pc_local);

// Whether the clock is to be set: a drift beyond the allowed one, which
// is above 0.
bool BeyondAllowed(std::optional<std::int64_t> drift_s, std::int64_t max_drift_s);

// Why a clock was neither checked nor set.
inline constexpr const char* kPcClockOutside =
    "the PC's clock lies outside 2000 to 2136: the logger's clock is neither checked nor set";

// The logger's clock at a visit, read once ("DT") after its series; set
// ("DP") and read back when it is beyond the allowed drift.
VisitClock CheckClock(devlink::TDeviceLink& link, const SyncOptions& options);

}  // namespace collect
