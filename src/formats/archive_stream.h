// The record stream of an export from the archive: every series of the
// loggers asked for, each in the archive's order, merged by UTC time and cut
// to the span; the metadata from the series (the union of each logger's
// channels) and what is known of the station.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "formats/record_stream.h"
#include "logger/utc_time.h"
#include "port/clock.h"

namespace formats {

// One bound of the span: a UTC time ("...Z"), or a time as the logger
// showed it (the measurement file's time, summer hour added).
struct TimeBound {
  std::optional<std::int64_t> utc;
  std::optional<port::LocalDateTime> shown;
};

struct LoggerSource {
  std::string logger;
  std::optional<archive::SeriesId> only_series;  // one series of it alone
  logger::UtcOffset utc_offset_s = 0;            // the logger's standard time ahead of UTC
  // Depth (metres below the surface) and sensor name of probe channel k
  // (heads M k, E k, T k, S k) at index k - 1, as the station file gives them.
  std::vector<double> depths;
  std::vector<std::string> sensors;
};

struct ExportSelection {
  StationMetadata station;
  bool of_station = false;
  std::vector<LoggerSource> loggers;
  logger::DisplayMode mode = logger::DisplayMode::moisture;
  TimeBound from;  // both inclusive; none is open
  TimeBound to;
};

struct ExportSource {
  ExportMetadata metadata;
  std::unique_ptr<RecordStream> records;
};

// The stored counts of a logger within the span; nullopt when none lies in it.
std::optional<archive::TimeRange> CountRange(const TimeBound& from, const TimeBound& to,
                                             logger::UtcOffset utc_offset_s);

// The source of the export: loggers without any series are left out of it;
// nullopt when none of them has one. ArchiveError passes through, from here
// and from the stream's reads.
std::optional<ExportSource> OpenExportSource(const archive::Archive& archive,
                                             const ExportSelection& selection);

// The standard time of `logger` ahead of UTC: the offset its last visit
// that gave one stored with it, else (an archive of before the offsets)
// the standard offset of the PC's time zone now (TZ).
logger::UtcOffset LoggerUtcOffset(const archive::Archive& archive, const std::string& logger);

}  // namespace formats
