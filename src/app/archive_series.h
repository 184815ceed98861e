// The table of the archive's series that the window shows: per series its
// logger, first and last record (as the measurement file shows their
// times), the records held, the typical spacing of its records and whether
// the logger still holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/archive_sync.h"
#include "archive/archive.h"

namespace app {

// Records read from the start of a series for its interval.
inline constexpr std::size_t kIntervalSample = 11;

// The median of the differences between consecutive `times` (ascending);
// nullopt with fewer than two times. The lower middle one of an even count,
// so a gap in the sample does not make it up.
std::optional<std::uint32_t> TypicalInterval(std::span<const std::uint32_t> times);

// "10 min", "1 h 30 min", "45 s", "2 d 3 h"; "" for none.
std::string IntervalText(std::optional<std::uint32_t> seconds);

// "2006-03-18 12:00:00": a record's time as the measurement file shows it
// (the summer hour added), zero-padded.
std::string ShownTime(std::uint32_t count);

struct SeriesRow {
  archive::SeriesId series = 0;
  std::string logger;
  std::string first;  // the first stored record's time, "" before any
  std::string last;   // the last one's
  std::uint64_t records = 0;
  std::string interval;  // IntervalText of the first records
  Holding held = Holding::unknown;
  std::string station{};   // the station a collect named its logger under; "" for none
  std::string utc_span{};  // "2006-03-18T11:00:00Z - 2006-03-19T20:10:00Z"; "" before a record
  // The sector of the logger's flash it started in: with its first record,
  // what tells the series in the logger when the logger's number is not known.
  std::uint8_t first_sector = 0;
  // The operator's flags in force of its logger whose spans meet the UTC
  // span of its records, oldest first.
  std::vector<archive::OperatorFlag> flags{};
};


// Every series of the archive, oldest first; the UTC span of its first and
// last record as the exports give them (exports/record_times.h), and the
// flags that meet it. Throws
// the archive's ArchiveError.
std::vector<SeriesRow> SeriesRows(const archive::Archive& archive, const LoggerHoldings& holdings);

}  // namespace app
