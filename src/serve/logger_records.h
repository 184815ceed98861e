// The records of one logger over a UTC span, as the charts draw them: every
// series of the logger merged by time, its channels the union of theirs,
// and when the span holds more records than the chart has points, the
// bucket picks of record_buckets.h. The archive is read record by record;
// only the picks are held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "formats/record_versions.h"
#include "logger/utc_time.h"
#include "serve/record_buckets.h"

namespace serve {

inline constexpr std::int64_t kDefaultPoints = 2000;
inline constexpr std::int64_t kMostPoints = 20000;

struct RecordsQuery {
  std::optional<std::int64_t> from;  // UTC seconds, inclusive; none: the first record
  std::optional<std::int64_t> to;    // the last record
  std::int64_t points = kDefaultPoints;
};

struct LoggerRecords {
  std::vector<std::string> heads;  // "M1", "T1", ...
  std::vector<std::string> units;  // "%", "°C", "" where none is known
  std::vector<Reading> readings;   // in time order
};

// Each record's UTC time is by the offset of the visit that collected it,
// as the exports give it; `without_visit` is the offset of a logger whose
// visits stored none. nullopt when the archive holds no series of `logger`.
std::optional<LoggerRecords> ReadLoggerRecords(const archive::Archive& archive,
                                               std::string_view logger,
                                               logger::UtcOffset without_visit,
                                               const RecordsQuery& query);

// The same over the logger's series as FindSeries gives them, with the
// offsets of its visits in `times`.
LoggerRecords ReadSeriesRecords(const archive::Archive& archive,
                                const std::vector<archive::SeriesInfo>& series,
                                const formats::RecordTimes& times, const RecordsQuery& query);

// {"heads": [...], "units": [...], "time": [...], "values": [[...], ...],
//  "errors": [[...], ...]}: one list per channel, aligned with "time".
std::string RecordsJson(const LoggerRecords& records);

}  // namespace serve
