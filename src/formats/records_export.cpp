#include "formats/records_export.h"

#include <vector>

#include "exports/shown_time.h"
#include "logger/utc_time.h"

namespace formats {
namespace {

// A logger with the offsets of its visits.
LoggerSource SourceOf(const archive::Archive& archive, const std::string& logger) {
  LoggerSource source;
  source.logger = logger;
  source.offsets = exports::LoggerOffsetsOf(archive, logger);
  return source;
}

// The station's keys of its newest version in `history` (not empty), and
// `loggers`, each with the station's versions as its channels take them.
ExportSelection StationSelection(const archive::Archive& archive,
                                 const std::vector<archive::StationVersion>& history,
                                 const std::vector<std::string>& loggers) {
  const archive::StationInfo& newest = history.back().station;
  ExportSelection selection;
  selection.station = StationMetadataOf(newest);
  for (const std::string& logger : loggers) {
    LoggerSource& source = selection.loggers.emplace_back(SourceOf(archive, logger));
    source.versions = StationKeysOf(history, logger);
  }
  return selection;
}

// The station a collect named the logger under; none for a logger no
// collect has named.
std::optional<std::string> StationNaming(const archive::Archive& archive,
                                         const std::string& logger) {
  for (const archive::LoggerSummary& summary : archive.Summaries())
    if (summary.logger == logger) return summary.station;
  return std::nullopt;
}

using Of = RecordsExportRequest::Of;

bool Given(const TimeBound& bound) { return bound.utc || bound.shown; }

// What was asked, as the outcome's sentences name it.
exports::ExportSubject SubjectOf(const RecordsExportRequest& request, const std::string& archive) {
  exports::ExportSubject subject{request.of, request.name, "", "", archive};
  if (request.of == Of::series) subject.name = std::to_string(request.series);
  if (Given(request.from)) subject.from = BoundText(request.from);
  if (Given(request.to)) subject.to = BoundText(request.to);
  return subject;
}

// The files' outcome with what was asked.
exports::ExportOutcome Told(exports::ExportOutcome files, const RecordsExportRequest& request,
                            const std::string& archive) {
  files.subject = SubjectOf(request, archive);
  return files;
}

}  // namespace

std::string BoundText(const TimeBound& bound) {
  return bound.utc ? logger::UtcText(*bound.utc) : exports::IsoTime(*bound.shown);
}

ExportSelection LoggerSelection(const archive::Archive& archive, const std::string& logger) {
  if (const std::optional<std::string> station = StationNaming(archive, logger)) {
    const std::vector<archive::StationVersion> history = archive.StationHistory(*station);
    if (!history.empty()) return StationSelection(archive, history, {logger});
  }
  ExportSelection selection;
  selection.station.name = logger;
  selection.loggers.push_back(SourceOf(archive, logger));
  return selection;
}

std::optional<ExportSelection> StationOf(const archive::Archive& archive,
                                         const std::string& station) {
  const std::vector<archive::StationVersion> history = archive.StationHistory(station);
  if (history.empty()) return std::nullopt;
  std::vector<std::string> loggers;
  for (const archive::LoggerSummary& summary : archive.Summaries())
    if (summary.station == station) loggers.push_back(summary.logger);
  ExportSelection selection = StationSelection(archive, history, loggers);
  selection.of_station = true;
  return selection;
}

exports::ExportOutcome ExportRecords(const archive::Archive& archive,
                                     const RecordsExportRequest& request) {
  exports::ExportOutcome unknown;
  unknown.status = exports::ExportStatus::unknown;
  std::optional<ExportSelection> selection;
  switch (request.of) {
    case RecordsExportRequest::Of::station: selection = StationOf(archive, request.name); break;
    case RecordsExportRequest::Of::logger:
      selection = LoggerSelection(archive, request.name);
      break;
    case RecordsExportRequest::Of::series:
      if (const auto series = archive.GetSeries(request.series)) {
        selection = LoggerSelection(archive, series->key.logger);
        selection->loggers.front().only_series = request.series;
      }
      break;
  }
  if (!selection) return Told(unknown, request, archive.Location());
  selection->mode = request.mode;
  selection->from = request.from;
  selection->to = request.to;
  std::optional<ExportSource> source = OpenExportSource(archive, *selection);
  if (!source) return Told(unknown, request, archive.Location());
  FilesRequest files_request = request.files;
  files_request.archive_location = archive.Location();
  // Read once ahead of every walk below, which all take the same records.
  files_request.flags = CheckExport(archive, *selection);
  if (files_request.format == FileFormat::netcdf && source->metadata.loggers.size() > 1) {
    // One file of the loggers stacked while their records come in step. A
    // station whose loggers record apart shows it at its first records;
    // one whose loggers go apart later is walked again, into a file each.
    // Means are in step where the loggers' periods are, which their writer
    // checks.
    InStepStream in_step(*source->records, source->metadata.loggers.size());
    RecordStream& stacked = files_request.mean ? *source->records : in_step;
    files_request.stack_loggers = true;
    try {
      return Told(WriteExportFiles(source->metadata, stacked, files_request), request,
                  archive.Location());
    } catch (const NotInStep&) {
    } catch (const ClockSetBack&) {  // a file each, with its runs
      source = OpenExportSource(archive, *selection);
      files_request.time_axes = TimeAxes(*source->records, source->metadata.loggers.size());
    }
    files_request.stack_loggers = false;
    source = OpenExportSource(archive, *selection);
  }
  try {
    return Told(WriteExportFiles(source->metadata, *source->records, files_request), request,
                archive.Location());
  } catch (const ClockSetBack&) {
    // A clock set back shows at its first record out of order: the records
    // are read again for every time they give, then into their runs.
    source = OpenExportSource(archive, *selection);
    files_request.time_axes = TimeAxes(*source->records, source->metadata.loggers.size());
    source = OpenExportSource(archive, *selection);
  }
  return Told(WriteExportFiles(source->metadata, *source->records, files_request), request,
              archive.Location());
}

}  // namespace formats
