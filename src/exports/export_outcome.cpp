#include "exports/export_outcome.h"

namespace exports {
namespace {

using Of = ExportSubject::Of;

std::string SubjectText(const ExportSubject& subject) {
  switch (subject.of) {
    case Of::logger: return "logger " + subject.name;
    case Of::station: return "station " + subject.name;
    case Of::series: break;
  }
  return "series " + subject.name;
}

std::string RecordsText(std::uint64_t records) {
  return std::to_string(records) + (records == 1 ? " record" : " records");
}

std::string WrittenText(const ExportOutcome& outcome) {
  const std::string files = outcome.paths.size() > 1 ? std::to_string(outcome.paths.size()) +
                                                           " files into " + outcome.path.string()
                                                     : outcome.path.string();
  return "written " + files + " (" + RecordsText(outcome.records) + ")";
}

}  // namespace

ExportOutcome UnknownSeries(archive::SeriesId series, const std::string& archive) {
  ExportOutcome outcome;
  outcome.status = ExportStatus::unknown;
  outcome.subject = {Of::series, std::to_string(series), "", "", archive};
  return outcome;
}

std::string ExportText(const ExportOutcome& outcome) {
  const ExportSubject& subject = outcome.subject;
  const std::string what = SubjectText(subject);
  switch (outcome.status) {
    case ExportStatus::written: break;
    case ExportStatus::unknown:
      return "archive " + subject.archive +
             (subject.of == Of::station ? " knows no " : " holds no ") + what;
    case ExportStatus::no_records:
      return what + " holds no record" + (subject.from.empty() ? "" : " from " + subject.from) +
             (subject.to.empty() ? "" : " to " + subject.to) + "; nothing written";
    case ExportStatus::missing_metadata:
      return "ismn needs the station file's " + outcome.detail + " of " + what +
             "; nothing written";
    case ExportStatus::needs_folder:
      return what + " has several loggers: its netcdf files need a folder, not " +
             outcome.path.string();
    case ExportStatus::cannot_write:
      return "cannot write " + outcome.path.string() + ": " + outcome.detail;
  }
  return WrittenText(outcome);
}

}  // namespace exports
