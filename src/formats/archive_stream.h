// The record stream of an export from the archive: every series of the
// loggers asked for, each in the archive's order, merged by UTC time and cut
// to the span; the metadata from the series (the union of each logger's
// channels) and what is known of the station. Each record's UTC time comes
// from the offset of the visit that collected it, and it names the version
// of the station file that held then (record_versions.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "formats/record_flags.h"
#include "formats/record_stream.h"
#include "formats/record_versions.h"
#include "logger/utc_time.h"
#include "port/clock.h"

namespace formats {

// One bound of the span: a UTC time ("...Z"), or a time as the logger
// showed it (the measurement file's time, summer hour added).
struct TimeBound {
  std::optional<std::int64_t> utc;
  std::optional<port::LocalDateTime> shown;
};

// A bound as the command line's --from and --to give it: UTC with a "Z"
// ("2026-05-01T06:00:00Z"), else as the logger showed it
// ("2026-05-01T08:00:00"); nullopt for any other text.
std::optional<TimeBound> TimeBoundOf(std::string_view text);

struct LoggerSource {
  std::string logger;
  std::optional<archive::SeriesId> only_series;  // one series of it alone
  // The offsets its visits used; without any, the one its standard time
  // is ahead of UTC.
  exports::LoggerOffsets offsets;
  // The versions of the station file, oldest first, with the depths
  // (metres below the surface) and sensor names of its probe channels
  // (channel k of the heads M, E, T, S at index k - 1); none: the
  // selection's station alone, without depths.
  std::vector<StationKeys> versions;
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

// The stored counts of a logger that may lie within the span, whatever
// offset of `times` a record takes; nullopt when none can.
std::optional<archive::TimeRange> CountRange(const TimeBound& from, const TimeBound& to,
                                             const RecordTimes& times);

// The source of the export: loggers without any series are left out of it;
// nullopt when none of them has one. ArchiveError passes through, from here
// and from the stream's reads.
std::optional<ExportSource> OpenExportSource(const archive::Archive& archive,
                                             const ExportSelection& selection);

// The quality flags of the export's records (record_flags.h): each
// logger's records of the span read once, with the operator's flags of that
// logger in force; per logger as OpenExportSource gives them, for the
// writers' RecordFlags. ArchiveError passes through.
ExportFlags CheckExport(const archive::Archive& archive, const ExportSelection& selection);

}  // namespace formats
