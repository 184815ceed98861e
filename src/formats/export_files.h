// The files of an export, written from its metadata and record stream: CSV,
// netCDF or ISMN. Every file is written under a temporary name in its
// folder and renamed only when all of the export is complete, so a failure
// (a folder without write rights, a full disk) leaves no part of a file
// under a final name. Names that come from the loggers and the station
// file are sanitised: nothing lands outside `output`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "exports/export_outcome.h"
#include "formats/netcdf_file.h"
#include "formats/period_means.h"
#include "formats/record_flags.h"
#include "formats/record_stream.h"

namespace formats {

enum class FileFormat { csv, netcdf, ismn };

struct FilesRequest {
  FileFormat format = FileFormat::csv;
  // CSV and netCDF: a file, or an existing folder; a station's loggers in
  // netCDF files of their own: a folder. ISMN: a folder, made when missing.
  std::filesystem::path output = ".";
  // netCDF of several loggers that share their times (ShareTimes,
  // InStepStream): one file, the loggers along its `station` dimension.
  bool stack_loggers = false;
  // netCDF of loggers whose clocks were set back, each logger's (TimeAxes,
  // ClockSetBack): a file of one logger has an instance per run of its
  // records. Empty: every time follows its logger's previous one.
  std::vector<TimeAxis> time_axes{};
  // CSV and netCDF: the means of each hour or day (period_means.h) in
  // place of the records. A stacked netCDF file of them needs the loggers'
  // periods in step, else WriteExportFiles throws NotInStep.
  std::optional<MeanPeriod> mean{};
  std::string network{};    // ISMN; empty: the station file's (NetworkName)
  NetcdfAttributes netcdf;  // its title is made when empty, its date_created is `created`
  // When the export is made (UTC seconds): the netCDF file's date_created,
  // the data package's `created`.
  std::optional<std::int64_t> created{};
  // The archive being read, which no file of the export may replace.
  std::string archive_location{};
  // The space the files may take; empty: as far as the disk takes.
  FileRoom room{};
  // The quality flags of the records (CheckExport, CheckLogger), per
  // logger; none: no value flagged and no check ran.
  ExportFlags flags{};
};

// The name of the export's file in a folder: the station's name (or the
// logger's, for one logger), sanitised, with ".csv" or ".nc".
std::string ExportName(const ExportMetadata& metadata, FileFormat format);

// The outcome's subject is left to the caller, who knows what was asked.
// Its count of records is of those read, also for means.
exports::ExportOutcome WriteExportFiles(const ExportMetadata& metadata, RecordStream& records,
                                        const FilesRequest& request);

}  // namespace formats
