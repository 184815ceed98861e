// The loggers' standard time and their clock at each visit. A logger keeps
// standard time all year; its station's `utc_offset` is that time's offset
// from UTC, else the PC's time zone gives its standard offset.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace collect {

// "+01:00", "-03:30", "+00:00": the offset in seconds; none for any other
// text (hours up to 14, minutes up to 59).
std::optional<std::int32_t> ParseUtcOffset(std::string_view text);

// The standard (winter) offset from UTC of the PC's time zone (TZ) at `at`:
// its offset then, less an hour while summer time is in force.
std::int32_t PcStandardOffset(std::chrono::system_clock::time_point at);

// "2026-12-31T06:00:04Z".
std::string UtcText(std::int64_t unix_seconds);

}  // namespace collect
