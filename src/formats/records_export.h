// The export of a logger's or a station's records from the archive (or of
// one series, in netCDF or ISMN) into the field's formats: the archive's
// stream of the span (archive_stream.h) through the format's writer
// (export_files.h). What `datalogger-cli export --logger L | --station S`
// runs.
#pragma once

#include <optional>
#include <string>

#include "archive/archive.h"
#include "exports/export_outcome.h"
#include "formats/archive_stream.h"
#include "formats/export_files.h"

namespace formats {

struct RecordsExportRequest {
  using Of = exports::ExportSubject::Of;
  Of of = Of::logger;
  std::string name;  // the logger's or the station's
  archive::SeriesId series = 0;
  logger::DisplayMode mode = logger::DisplayMode::moisture;
  TimeBound from;  // both inclusive
  TimeBound to;
  FilesRequest files;
};

// What the archive knows of a station: its keys and the loggers a collect
// named under it, each with the offsets its visits stored and the
// station's versions with the depths and sensors each gave it; nullopt
// for a station it does not know.
std::optional<ExportSelection> StationOf(const archive::Archive& archive,
                                         const std::string& station);

// A logger with the keys of the station a collect named it under, as that
// station's export gives them; one no collect named is a station of its
// own name. Its records come from OpenExportSource, none where the
// archive holds no series of it.
ExportSelection LoggerSelection(const archive::Archive& archive, const std::string& logger);

// Writes the files whole or nothing; the outcome names what was asked, its
// bounds as given. ArchiveError passes through, with the same guarantee.
exports::ExportOutcome ExportRecords(const archive::Archive& archive,
                                     const RecordsExportRequest& request);

// A --from or --to as it was given: "2026-05-01T00:00:00Z" or
// "2026-05-01T02:00:00".
std::string BoundText(const TimeBound& bound);

}  // namespace formats
