// UTC as this system writes and takes it: seconds since
// 1970-01-01T00:00:00Z, and ISO 8601 text with a Z
// ("2026-05-01T06:00:00Z"). A logger keeps standard time all year; its count
// (seconds since 2000 on that clock) becomes UTC by the standard time's
// offset from UTC.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "logger/clock.h"
#include "port/clock.h"

namespace logger {

// Seconds east of UTC: +3600 for "+01:00".
using UtcOffset = std::int32_t;

inline constexpr std::int64_t kUnixOf2000 = 946684800;

// count + 2000-01-01T00:00:00 - offset.
std::int64_t UtcOfCount(SecondsSince2000 count, UtcOffset offset);
// The count a clock of that offset shows at `utc`; outside 0 to the largest
// count when the clock cannot show it.
std::int64_t CountOfUtc(std::int64_t utc, UtcOffset offset);

// The counts of a clock of that offset, both inclusive.
struct CountSpan {
  SecondsSince2000 first = 0;
  SecondsSince2000 last = kLargestCount;
  bool operator==(const CountSpan&) const = default;
};

// The counts from the first at or after `from` to the last at or before
// `to` (UTC; either may be open), clipped to what a count can hold;
// nullopt when no count lies between.
std::optional<CountSpan> CountsOfUtcSpan(std::optional<std::int64_t> from,
                                         std::optional<std::int64_t> to, UtcOffset offset);

// The calendar fields of a UTC time (the civil calendar), and back.
port::LocalDateTime UtcFields(std::int64_t utc);
std::int64_t UtcSeconds(const port::LocalDateTime& fields);

// "2026-05-01T00:00:00Z".
std::string UtcText(std::int64_t utc);

// "YYYY-MM-DDTHH:MM:SSZ", the seconds optional, and after them an optional
// fraction (cut off: no record time has one); nullopt for anything else,
// a date that does not exist among them.
std::optional<std::int64_t> ParseUtcTime(std::string_view text);

// "+01:00", "-03:30", "+00:00": the offset; nullopt for any other text
// (hours up to 14, minutes up to 59).
std::optional<UtcOffset> ParseUtcOffset(std::string_view text);
// The text ParseUtcOffset reads: "+01:00", "-03:30" (whole minutes).
std::string UtcOffsetText(UtcOffset offset);

// The standard (winter) offset of the PC's time zone (TZ) around `at`.
UtcOffset PcStandardOffset(std::chrono::system_clock::time_point at);

}  // namespace logger
