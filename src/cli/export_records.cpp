#include "cli/export_records.h"

#include <chrono>
#include <filesystem>
#include <ostream>
#include <tuple>

#include "cli/subcommand_steps.h"
#include "formats/records_export.h"
#include "logger/utc_time.h"

namespace cli {
namespace {

// nullopt after telling `err` what the field's formats do not take.
std::optional<formats::RecordsExportRequest> RecordsRequestOf(const ExportArguments& arguments,
                                                              std::ostream& err) {
  formats::RecordsExportRequest request;
  using Of = formats::RecordsExportRequest::Of;
  request.of = arguments.of == ExportOf::logger    ? Of::logger
               : arguments.of == ExportOf::station ? Of::station
                                                   : Of::series;
  request.name = arguments.name;
  request.series = arguments.series;
  if (arguments.eps) request.mode = logger::DisplayMode::permittivity;
  if (arguments.output) request.files.output = *arguments.output;
  if (arguments.network) request.files.network = *arguments.network;
  for (const auto& [word, text, bound] : {std::tuple{"--from", &arguments.from, &request.from},
                                          std::tuple{"--to", &arguments.to, &request.to}}) {
    if (!*text) continue;
    const auto given = formats::TimeBoundOf(**text);
    if (!given)
      return RefuseExport(err, std::string(word) +
                                   " takes a time such as 2006-03-18T12:00:00 (or UTC, "
                                   "2006-03-18T11:00:00Z), not '" +
                                   **text + "'");
    *bound = *given;
  }
  const std::string& format = arguments.format;
  if (arguments.network && format != "ismn")
    return RefuseExport(err, "--network is for --format ismn");
  if (arguments.mean && format != "csv" && format != "netcdf")
    return RefuseExport(err, "--mean is for --format csv or netcdf, not " + format);
  if (arguments.mean && arguments.of == ExportOf::series)
    return RefuseExport(err,
                        "--mean takes a whole logger or station (--logger L, --station S), "
                        "not one series");
  request.files.mean = arguments.mean;
  if (format == "measurement")
    return RefuseExport(err,
                        "the measurement file takes one series, not a whole logger or station");
  if (format == "ismn" && request.mode == logger::DisplayMode::permittivity)
    return RefuseExport(err, "ismn holds moisture, not permittivity (--eps)");
  const formats::TimeBound& from = request.from;
  const formats::TimeBound& to = request.to;
  const bool same_kind = (from.utc && to.utc) || (from.shown && to.shown);
  if (same_kind &&
      (from.utc ? *from.utc > *to.utc
                : logger::CalendarSeconds(*from.shown) > logger::CalendarSeconds(*to.shown)))
    return RefuseExport(
        err, "--from " + formats::BoundText(from) + " lies after --to " + formats::BoundText(to));
  request.files.format = format == "csv"      ? formats::FileFormat::csv
                         : format == "netcdf" ? formats::FileFormat::netcdf
                                              : formats::FileFormat::ismn;
  return request;
}

}  // namespace

int ExportRecordsCommand(PlainSession& session, const std::vector<std::string>& args,
                         const ExportArguments& arguments, const ArchiveOpener& open) {
  // The one line that names what is wrong has gone out already.
  std::optional<formats::RecordsExportRequest> parsed = RecordsRequestOf(arguments, session.err);
  if (!parsed) return kUsage;
  const auto store = open(arguments.archive);
  if (!store) return kFailed;
  formats::RecordsExportRequest& request = *parsed;
  std::string command = "datalogger-cli export";
  for (const std::string& arg : args) command += " " + arg;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  request.files.netcdf.source = "datalogger-cli " DATALOGGER_VERSION;
  request.files.created = now;
  request.files.netcdf.history = logger::UtcText(now) + " " + command;
  exports::ExportOutcome outcome;
  try {
    outcome = formats::ExportRecords(*store, request);
  } catch (const archive::ArchiveError& error) {
    session.err << "datalogger-cli export: " << error.what() << '\n';
    return kFailed;
  }
  if (outcome.status != exports::ExportStatus::written) {
    session.err << "datalogger-cli export: " << exports::ExportText(outcome) << '\n';
    return kFailed;
  }
  for (const auto& path : outcome.paths)
    session.out << std::filesystem::absolute(path).lexically_normal().string() << '\n';
  return 0;
}

}  // namespace cli
