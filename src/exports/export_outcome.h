// How every export ended: one series in the measurement file or CSV, a
// logger's or a station's records in the field's formats, the web page's
// download. The export's own ends are one enum; the details beside it (the
// files, the path, the system's words) say what the end needs told. What
// the operator reads of it comes from one function, ExportText: the
// command line, the window and the server's log all ask it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace exports {

enum class ExportStatus {
  written,
  unknown,           // the archive holds no such series or logger, or knows no such station
  no_records,        // none lies in the span: nothing written
  missing_metadata,  // ISMN without coordinates or depths: `detail` names them
  needs_folder,      // a station's loggers in netCDF files, `path` not a folder
  cannot_write,      // `path` could not be written: `detail` says why
};

// What an export was asked for, as its sentences name it.
struct ExportSubject {
  enum class Of { series, logger, station };
  Of of = Of::series;
  std::string name;  // the series' number, the logger's or the station's name
  std::string from;  // the bounds as given; "" for none
  std::string to;
  std::string archive;  // the archive's location
};

struct ExportOutcome {
  ExportStatus status = ExportStatus::written;
  ExportSubject subject;
  std::vector<std::filesystem::path> paths;  // the files written
  std::uint64_t records = 0;
  // Written: the file, or the folder of several; else the file that could
  // not be written, or the output that is not a folder.
  std::filesystem::path path;
  std::string detail;  // why it could not be written, or what ISMN misses
};

// The end of an export of `series` that `archive` does not hold.
ExportOutcome UnknownSeries(archive::SeriesId series, const std::string& archive);

// For the operator: "written PATH (N records)", "written 2 files into
// FOLDER (N records)", "archive A holds no series 7", "archive A knows no
// station S", "logger L holds no record from T; nothing written", "cannot
// write PATH: REASON", ...
std::string ExportText(const ExportOutcome& outcome);

}  // namespace exports
