// What the archive holds, for scripts: `archive list`, one JSON line per
// series, and `export`, a series into the measurement file or CSV (a
// logger's or station's records and the field's formats: export_records.h).
// Both only read the archive; it must exist.
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/archive_open.h"
#include "archive/archive.h"
#include "cli/export_records.h"
#include "cli/json.h"
#include "cli/subcommand_steps.h"
#include "exports/series_channels.h"
#include "exports/series_export.h"
#include "exports/shown_time.h"
#include "logger/clock.h"

namespace cli {
namespace {

constexpr const char* kListUsage = "archive list [--archive A]";

Json SeriesLine(const archive::SeriesInfo& series) {
  Json line;
  line["series"] = series.id;
  line["logger"] = series.key.logger;
  line["first_sector"] = series.key.first_sector;
  line["first_time"] = exports::IsoTime(series.key.first_time);
  line["last_time"] = series.last_time ? Json(exports::IsoTime(*series.last_time)) : Json(nullptr);
  line["records"] = series.records;
  line["heads"] = exports::ChannelHeads(series.masks, logger::DisplayMode::moisture);
  return line;
}

int ArchiveCommand(PlainSession& session, const std::vector<std::string>& args) {
  std::optional<std::string> location;
  if (args.empty() || args[0] != "list") return Usage(session.err, kListUsage);
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] != "--archive" || i + 1 == args.size() || args[i + 1].empty())
      return Usage(session.err, kListUsage);
    location = args[++i];
  }
  const auto store = OpenForReading(session, "archive list", location);
  if (!store) return kFailed;
  try {
    for (const archive::SeriesInfo& series : store->ListSeries())
      session.out << Dump(SeriesLine(series)) << '\n';
  } catch (const archive::ArchiveError& error) {
    session.err << "datalogger-cli archive list: " << error.what() << '\n';
    return kFailed;
  }
  return 0;
}

// nullopt after telling `err` what the series' export does not take.
std::optional<exports::ExportRequest> SeriesRequestOf(const ExportArguments& arguments,
                                                      std::ostream& err) {
  exports::ExportRequest request;
  request.series = arguments.series;
  if (arguments.eps) request.mode = logger::DisplayMode::permittivity;
  request.format =
      arguments.format == "csv" ? exports::ExportFormat::csv : exports::ExportFormat::measurement;
  if (arguments.output) request.output = *arguments.output;
  for (const auto& [word, text, time] : {std::tuple{"--from", &arguments.from, &request.from},
                                         std::tuple{"--to", &arguments.to, &request.to}}) {
    if (!*text) continue;
    *time = exports::ParseIsoTime(**text);
    if (!*time)
      return RefuseExport(
          err,
          std::string(word) + " takes a time such as 2006-03-18T12:00:00, not '" + **text + "'");
  }
  const auto& from = request.from;
  const auto& to = request.to;
  if (from && to && logger::CalendarSeconds(*from) > logger::CalendarSeconds(*to))
    return RefuseExport(
        err, "--from " + exports::IsoTime(*from) + " lies after --to " + exports::IsoTime(*to));
  return request;
}

int ExportCommand(PlainSession& session, const std::vector<std::string>& args) {
  // The one line that names what is wrong has gone out already.
  const auto arguments = ParseExportArguments(args, session.err);
  if (!arguments) return kUsage;
  if (IsRecordsExport(*arguments))
    return ExportRecordsCommand(session, args, *arguments,
                                [&session](const std::optional<std::string>& given) {
                                  return OpenForReading(session, "export", given);
                                });
  const auto parsed = SeriesRequestOf(*arguments, session.err);
  if (!parsed) return kUsage;
  const auto store = OpenForReading(session, "export", arguments->archive);
  if (!store) return kFailed;
  const exports::ExportRequest& request = *parsed;
  exports::ExportOutcome outcome;
  try {
    outcome = exports::ExportSeries(*store, request);
  } catch (const archive::ArchiveError& error) {
    session.err << "datalogger-cli export: " << error.what() << '\n';
    return kFailed;
  }
  if (outcome.status != exports::ExportStatus::written) {
    // The series as the operator named it: a number beyond any id too.
    outcome.subject.name = arguments->series_text;
    session.err << "datalogger-cli export: " << exports::ExportText(outcome) << '\n';
    return kFailed;
  }
  session.out << std::filesystem::absolute(outcome.path).lexically_normal().string() << '\n';
  return 0;
}

}  // namespace

namespace {

std::unique_ptr<archive::Archive> OpenTold(PlainSession& session, const std::string& command,
                                           const std::optional<std::string>& given,
                                           archive::Access access) {
  app::OpenedArchive opened = app::OpenArchiveAt(app::ArchiveLocation(given), access);
  if (!opened.archive)
    session.err << "datalogger-cli " << command << ": " << opened.failure << '\n';
  return std::move(opened.archive);
}

}  // namespace

std::unique_ptr<archive::Archive> OpenForReading(PlainSession& session, const std::string& command,
                                                 const std::optional<std::string>& given) {
  return OpenTold(session, command, given, archive::Access::kRead);
}

std::unique_ptr<archive::Archive> OpenForWriting(PlainSession& session, const std::string& command,
                                                 const std::optional<std::string>& given) {
  return OpenTold(session, command, given, archive::Access::kWrite);
}

void AddArchiveSubcommands(SubcommandTable& table) {
  const Word archive_option{"--archive", "A", "the archive: an SQLite file or a postgresql:// URI"};
  table["archive"] = {kListUsage,
                      "the series in the archive, one JSON line each, oldest first",
                      ArchiveCommand,
                      {{"list", "", "list the series of the archive"}},
                      {archive_option}};
  table["export"] = {
      "export (SERIES | --logger L | --station S) [OPTIONS]",
      "a series, or a logger's or station's series merged, into files, printing\n"
      "                            their paths; options: --archive A, --eps,\n"
      "                            --format measurement|csv|netcdf|ismn, --network N,\n"
      "                            --mean hour|day, --from TIME, --to TIME, --output PATH",
      ExportCommand,
      {{"SERIES", "", "the series' number, as `archive list` gives it (or --logger, --station)",
        true}},
      {archive_option,
       {"--logger", "L", "every series of the logger, merged in time order"},
       {"--station", "S", "every series of the station's loggers, merged in time order"},
       {"--format", "F", "measurement (the default; one series), csv, netcdf or ismn"},
       {"--network", "N",
        "the network's name in the ismn folder and files (default: the station\n"
        "                            file's network name, else datalogger)"},
       {"--mean", "P",
        "hour or day: each channel's mean per hour or day of UTC (csv, netcdf; a logger or "
        "station)"},
       {"--eps", "", "permittivity instead of moisture"},
       {"--from", "TIME",
        "the first record time kept (ISO 8601: as the file shows it, or UTC with Z)"},
       {"--to", "TIME", "the last record time kept"},
       {"--output", "PATH", "a file, or an existing folder (default: the current one)"}}};
}

}  // namespace cli
