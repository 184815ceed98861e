// Record times as the measurement file shows them (the summer hour added),
// written and read in ISO 8601 without a zone, and the stored (standard
// time) counts that a range of such times covers.
//
// The shown time skips the hour after 02:00 on the last Sunday of March and
// shows the hour after 02:00 on the last Sunday of October twice: first for
// the records before the clock change (summer time), then for those after.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "port/clock.h"

namespace exports {

// "2006-03-18T12:00:00": zero-padded, the summer hour added.
std::string IsoTime(std::uint32_t count);
std::string IsoTime(const port::LocalDateTime& fields);

// "YYYY-MM-DDTHH:MM:SS" (a blank in place of the T, and no seconds, are
// taken too); nullopt for anything else, a zone or a day the month lacks
// included.
std::optional<port::LocalDateTime> ParseIsoTime(std::string_view text);

// The first stored count shown at `shown` or later; nullopt when every
// count is shown earlier. In October's repeated hour this is the summer
// record of that text, in March's skipped hour the first record after it.
std::optional<std::uint32_t> FirstCountShownFrom(const port::LocalDateTime& shown);
// The last stored count shown at `shown` or earlier; nullopt when every
// count is shown later. In October's repeated hour this is the standard
// time record of that text.
std::optional<std::uint32_t> LastCountShownUpTo(const port::LocalDateTime& shown);

// The stored counts from the first shown at `from` to the last shown at
// `to` (either bound may be open); nullopt when no count lies between.
// The range is unbroken: when a bound lies in October's repeated hour it
// also holds the records of the other pass of that hour between them.
std::optional<archive::TimeRange> CountsShownBetween(const std::optional<port::LocalDateTime>& from,
                                                     const std::optional<port::LocalDateTime>& to);

}  // namespace exports
