// The records of one logger over a UTC span, as the charts draw them: every
// series of the logger merged by time, its channels the union of theirs,
// and when the span holds more records than the chart has points, the
// bucket picks of record_buckets.h, each value with its quality flags
// (record_flags.h). The records of the span and the checks' margin are
// held while the reply is made; only the picks are decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "formats/period_means.h"
#include "formats/record_versions.h"
#include "serve/logger_station.h"
#include "serve/record_buckets.h"

namespace serve {

inline constexpr std::int64_t kDefaultPoints = 2000;
inline constexpr std::int64_t kMostPoints = 20000;

struct RecordsQuery {
  std::optional<std::int64_t> from;  // UTC seconds, inclusive; none: the first record
  std::optional<std::int64_t> to;    // the last record
  std::int64_t points = kDefaultPoints;
  // The means of each day in place of the records (logger_means.h), which
  // take no points.
  std::optional<formats::MeanPeriod> mean{};
};

struct LoggerRecords {
  std::vector<std::string> heads;  // "M1", "T1", ...
  std::vector<std::string> units;  // "%", "°C", "" where none is known
  // Of each channel's line: its head, depths and sensors in the records' versions.
  std::vector<std::string> names;
  std::vector<Reading> readings;  // in time order
  // Of every record of the span, whatever the thinning kept: how many hold
  // an error code in any channel, and in each channel.
  std::uint64_t error_records = 0;
  std::vector<std::uint64_t> channel_error_records;
  // The operator's flags in force of the logger whose spans meet the span
  // asked, oldest first.
  std::vector<archive::OperatorFlag> operator_flags{};
};

// Each record's UTC time is by the offset of the visit that collected it,
// as the exports give it (`station.offset` for a logger whose visits stored
// none), and its lines are named from the station's versions that held
// then. nullopt when the archive holds no series of `logger`.
std::optional<LoggerRecords> ReadLoggerRecords(const archive::Archive& archive,
                                               std::string_view logger,
                                               const LoggerStation& station,
                                               const RecordsQuery& query);

// The same over the logger's series as FindSeries gives them, with each
// record's offset and version in `times` (RecordTimesOf) and the
// operator's flags in force of the logger.
LoggerRecords ReadSeriesRecords(const archive::Archive& archive,
                                const std::vector<archive::SeriesInfo>& series,
                                const LoggerStation& station, const formats::RecordTimes& times,
                                const RecordsQuery& query,
                                const std::vector<archive::OperatorFlag>& flags);

// {"heads": [...], "units": [...], "names": [...], "time": [...],
//  "values": [[...], ...], "errors": [[...], ...], "flags": [[...], ...],
//  "operator_flags": [...], "error_records": N, "channel_error_records":
//  [...]}: one list per channel, aligned with "time" in "values", "errors"
// and "flags" (each value's quality::Flags bits, 0 good), with "heads" in
// the others; each operator's flag as {"flag": ID, "channels": [heads;
// none: every channel], "from": T, "to": T, "reason": ..., "made": T,
// "by": ...}, T in UTC seconds since 1970 as "time".
std::string RecordsJson(const LoggerRecords& records);

}  // namespace serve
