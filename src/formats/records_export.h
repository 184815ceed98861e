// The export of a logger's or a station's records from the archive (or of
// one series, in netCDF or ISMN) into the field's formats: the archive's
// stream of the span (archive_stream.h) through the format's writer
// (export_files.h). What `datalogger-cli export --logger L | --station S`
// runs.
#pragma once

#include <optional>
#include <string>

#include "archive/archive.h"
#include "formats/archive_stream.h"
#include "formats/export_files.h"

namespace formats {

struct RecordsExportRequest {
  enum class Of { series, logger, station };
  Of of = Of::logger;
  std::string name;  // the logger's or the station's
  archive::SeriesId series = 0;
  logger::DisplayMode mode = logger::DisplayMode::moisture;
  TimeBound from;  // both inclusive
  TimeBound to;
  FilesRequest files;
};

enum class RecordsExportStatus {
  written,
  unknown,  // no series of that logger or of that id, or no such station
  no_records,
  missing_metadata,
  needs_folder,
  cannot_write,
};

struct RecordsExportOutcome {
  RecordsExportStatus status = RecordsExportStatus::written;
  FilesOutcome files;
};

// What the archive knows of a station: its keys and the loggers a collect
// named under it, each with the offsets its visits stored and the
// station's versions with the depths and sensors each gave it; nullopt
// for a station it does not know.
std::optional<ExportSelection> StationOf(const archive::Archive& archive,
                                         const std::string& station);

// Writes the files whole or nothing. ArchiveError passes through, with the
// same guarantee.
RecordsExportOutcome ExportRecords(const archive::Archive& archive,
                                   const RecordsExportRequest& request);

// Why nothing was written, for the operator: "logger T9 holds no record
// from 2026-05-01T00:00:00Z; nothing written", "archive A knows no station
// S", "cannot write PATH: REASON", ...; "" when the files were written.
std::string NotWrittenText(const RecordsExportRequest& request, const RecordsExportOutcome& outcome,
                           const std::string& location);

// A --from or --to as it was given: "2026-05-01T00:00:00Z" or
// "2026-05-01T02:00:00".
std::string BoundText(const TimeBound& bound);

}  // namespace formats
