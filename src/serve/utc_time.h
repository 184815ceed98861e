// Times of the web page and its API: UTC, as seconds since 1970 and as
// ISO 8601 text with a Z. A logger's count (seconds since 2000 on its
// standard-time clock) becomes UTC by the standard time's offset from UTC.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.h"

namespace serve {

// Seconds east of UTC: +3600 for "+01:00".
using UtcOffset = std::int32_t;

inline constexpr std::int64_t kUnixOf2000 = 946684800;

std::int64_t UtcOfCount(std::uint32_t count, UtcOffset offset);

// The counts from the first at or after `from` to the last at or before
// `to` (UTC seconds; either may be open), clipped to what a count can hold;
// nullopt when no count lies between.
std::optional<archive::TimeRange> CountsOfUtcSpan(std::optional<std::int64_t> from,
                                                  std::optional<std::int64_t> to, UtcOffset offset);

// "2026-05-01T00:00:00Z", with an optional fraction of a second (cut off,
// as no record time has one); nullopt for anything else.
std::optional<std::int64_t> ParseUtcTime(std::string_view text);
// "2026-05-01T00:00:00Z".
std::string UtcText(std::int64_t seconds);

// The standard (winter) offset of the PC's time zone in the year of `at`:
// the smaller of the offsets in January and July.
UtcOffset PcStandardOffset(std::chrono::system_clock::time_point at);

}  // namespace serve
