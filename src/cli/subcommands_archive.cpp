// What the archive holds, for scripts: `archive list`, one JSON line per
// series, and `export`, a series into the measurement file or CSV. Both
// only read the archive; it must exist.
#include <charconv>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_location.h"
#include "cli/json.h"
#include "cli/subcommand_steps.h"
#include "collect/series_channels.h"
#include "collect/series_export.h"
#include "collect/shown_time.h"
#include "formats/records_export.h"
#include "formats/utc_time.h"
#include "logger/clock.h"

namespace cli {
namespace {

constexpr const char* kListUsage = "archive list [--archive A]";

// The archive of --archive, else the default one, opened for reading;
// nullptr after telling why not.
std::unique_ptr<archive::Archive> OpenForReading(Session& session, const std::string& command,
                                                 const std::optional<std::string>& given) {
  std::string location;
  if (given) {
    location = *given;
  } else if (const auto path = archive::DefaultArchivePathFromEnvironment()) {
    location = path->string();
  } else {
    session.err << "datalogger-cli " << command
                << ": no --archive given, and neither XDG_DATA_HOME nor HOME names a folder for "
                   "the default one\n";
    return nullptr;
  }
  try {
    return archive::OpenArchive(location, {.access = archive::Access::kRead});
  } catch (const archive::ArchiveError& error) {
    session.err << "datalogger-cli " << command << ": " << error.what() << '\n';
    return nullptr;
  }
}

Json SeriesLine(const archive::SeriesInfo& series) {
  Json line;
  line["series"] = series.id;
  line["logger"] = series.key.logger;
  line["first_sector"] = series.key.first_sector;
  line["first_time"] = collect::IsoTime(series.key.first_time);
  line["last_time"] = series.last_time ? Json(collect::IsoTime(*series.last_time)) : Json(nullptr);
  line["records"] = series.records;
  line["heads"] = collect::ChannelHeads(series.masks, logger::DisplayMode::moisture);
  return line;
}

int ArchiveCommand(Session& session, const std::vector<std::string>& args) {
  std::optional<std::string> location;
  if (args.empty() || args[0] != "list") return Usage(session, kListUsage);
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] != "--archive" || i + 1 == args.size()) return Usage(session, kListUsage);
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

struct ExportArguments {
  std::optional<std::string> archive;
  collect::ExportRequest request;
  // A logger's or a station's records, or a series in netCDF or ISMN.
  std::optional<formats::RecordsExportRequest> records;
};

std::optional<archive::SeriesId> SeriesNumber(const std::string& text) {
  archive::SeriesId id = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (failed != std::errc() || end != text.data() + text.size() || id <= 0 || text[0] == '+')
    return std::nullopt;
  return id;
}

// A --from or --to: UTC with a "Z", else as the logger showed it.
std::optional<formats::TimeBound> TimeBoundOf(const std::string& text) {
  if (const auto utc = formats::ParseUtcTime(text)) return formats::TimeBound{utc, std::nullopt};
  if (const auto shown = collect::ParseIsoTime(text))
    return formats::TimeBound{std::nullopt, shown};
  return std::nullopt;
}

// The bound as it was given, for messages.
std::string BoundText(const formats::TimeBound& bound) {
  return bound.utc ? formats::UtcText(*bound.utc) : collect::IsoTime(*bound.shown);
}

// nullopt after telling `err` what it does not take.
std::optional<ExportArguments> ParseExport(const std::vector<std::string>& args,
                                           std::ostream& err) {
  ExportArguments parsed;
  formats::RecordsExportRequest records;
  records.of = formats::RecordsExportRequest::Of::series;
  std::string format = "measurement";
  bool series_given = false;
  bool network_given = false;
  const auto refuse = [&err](const std::string& why) {
    err << "datalogger-cli export: " << why << '\n';
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool takes_value = word == "--archive" || word == "--format" || word == "--from" ||
                             word == "--to" || word == "--output" || word == "--logger" ||
                             word == "--station" || word == "--network";
    if (takes_value && i + 1 == args.size()) return refuse(word + " needs a value");
    if (word == "--eps") {
      parsed.request.mode = logger::DisplayMode::permittivity;
    } else if (word == "--archive") {
      parsed.archive = args[++i];
    } else if (word == "--output") {
      parsed.request.output = args[++i];
    } else if (word == "--network") {
      records.files.network = args[++i];
      network_given = true;
    } else if (word == "--format") {
      format = args[++i];
      if (format != "measurement" && format != "csv" && format != "netcdf" && format != "ismn")
        return refuse("unknown format '" + format + "' (measurement, csv, netcdf or ismn)");
    } else if (word == "--from" || word == "--to") {
      const std::string& text = args[++i];
      const auto bound = TimeBoundOf(text);
      if (!bound)
        return refuse(word + " takes a time such as 2006-03-18T12:00:00 (or UTC, " +
                      "2006-03-18T11:00:00Z), not '" + text + "'");
      (word == "--from" ? records.from : records.to) = *bound;
      (word == "--from" ? parsed.request.from : parsed.request.to) = bound->shown;
    } else if ((word == "--logger" || word == "--station") && !series_given) {
      records.of = word == "--logger" ? formats::RecordsExportRequest::Of::logger
                                      : formats::RecordsExportRequest::Of::station;
      records.name = args[++i];
      series_given = true;
    } else if (!series_given && word.rfind("--", 0) != 0) {
      const auto id = SeriesNumber(word);
      if (!id)
        return refuse("the series is a number as `archive list` shows it, not '" + word + "'");
      parsed.request.series = records.series = *id;
      series_given = true;
    } else {
      return refuse("unexpected '" + word + "'");
    }
  }
  if (!series_given)
    return refuse(
        "missing argument SERIES (its number as `archive list` shows it), or --logger L, or "
        "--station S");
  const bool of_series = records.of == formats::RecordsExportRequest::Of::series;
  const bool utc_given = records.from.utc || records.to.utc;
  if (format == "measurement" && !of_series)
    return refuse("the measurement file takes one series, not a whole logger or station");
  if (format == "ismn" && parsed.request.mode == logger::DisplayMode::permittivity)
    return refuse("ismn holds moisture, not permittivity (--eps)");
  if (network_given && format != "ismn") return refuse("--network is for --format ismn");
  if (utc_given && of_series && (format == "measurement" || format == "csv"))
    return refuse(std::string(records.from.utc ? "--from" : "--to") +
                  " takes a time as the file shows it, without a Z, for a series in " + format);
  const auto& from = records.from;
  const auto& to = records.to;
  const bool same_kind = (from.utc && to.utc) || (from.shown && to.shown);
  if (same_kind &&
      (from.utc ? *from.utc > *to.utc
                : logger::CalendarSeconds(*from.shown) > logger::CalendarSeconds(*to.shown)))
    return refuse("--from " + BoundText(from) + " lies after --to " + BoundText(to));
  parsed.request.format =
      format == "csv" ? collect::ExportFormat::csv : collect::ExportFormat::measurement;
  if (!of_series || format == "netcdf" || format == "ismn") {
    records.mode = parsed.request.mode;
    records.files.output = parsed.request.output;
    records.files.format = format == "csv"      ? formats::FileFormat::csv
                           : format == "netcdf" ? formats::FileFormat::netcdf
                                                : formats::FileFormat::ismn;
    parsed.records = records;
  }
  return parsed;
}

// What the range of the request says, for the message that it holds nothing.
std::string RangeText(const collect::ExportRequest& request) {
  std::string text;
  if (request.from) text += " from " + collect::IsoTime(*request.from);
  if (request.to) text += " to " + collect::IsoTime(*request.to);
  return text;
}

// What the export of a logger's or a station's records names.
std::string RecordsText(const formats::RecordsExportRequest& request) {
  switch (request.of) {
    case formats::RecordsExportRequest::Of::logger: return "logger " + request.name;
    case formats::RecordsExportRequest::Of::station: return "station " + request.name;
    case formats::RecordsExportRequest::Of::series: break;
  }
  return "series " + std::to_string(request.series);
}

// The files of the field's formats, through the formats layer: the paths
// written, one a line, or the one line that says why none was.
int ExportRecords(Session& session, const archive::Archive& store,
                  formats::RecordsExportRequest request, const std::vector<std::string>& args) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::string command = "datalogger-cli export";
  for (const std::string& arg : args) command += " " + arg;
  request.files.netcdf.source = "datalogger-cli " DATALOGGER_VERSION;
  request.files.netcdf.history =
      formats::UtcText(std::chrono::duration_cast<std::chrono::seconds>(now).count()) + " " +
      command;
  const std::string what = RecordsText(request);
  formats::RecordsExportOutcome outcome;
  try {
    outcome = formats::ExportRecords(store, request);
  } catch (const archive::ArchiveError& error) {
    session.err << "datalogger-cli export: " << error.what() << '\n';
    return kFailed;
  }
  if (outcome.status == formats::RecordsExportStatus::written) {
    for (const auto& path : outcome.files.paths)
      session.out << std::filesystem::absolute(path).lexically_normal().string() << '\n';
    return 0;
  }
  session.err << "datalogger-cli export: ";
  switch (outcome.status) {
    case formats::RecordsExportStatus::written: break;
    case formats::RecordsExportStatus::unknown:
      session.err << "archive " << store.Location()
                  << (request.of == formats::RecordsExportRequest::Of::station ? " knows no "
                                                                               : " holds no ")
                  << what << '\n';
      break;
    case formats::RecordsExportStatus::no_records: {
      std::string range;
      if (request.from.utc || request.from.shown) range += " from " + BoundText(request.from);
      if (request.to.utc || request.to.shown) range += " to " + BoundText(request.to);
      session.err << what << " holds no record" << range << "; nothing written\n";
      break;
    }
    case formats::RecordsExportStatus::missing_metadata:
      session.err << "ismn needs the station file's " << outcome.files.detail << " of " << what
                  << "; nothing written\n";
      break;
    case formats::RecordsExportStatus::needs_folder:
      session.err << what << " has several loggers: its netcdf files need --output a folder, not "
                  << outcome.files.path.string() << '\n';
      break;
    case formats::RecordsExportStatus::cannot_write:
      session.err << "cannot write " << outcome.files.path.string() << ": " << outcome.files.detail
                  << '\n';
      break;
  }
  return kFailed;
}

int ExportCommand(Session& session, const std::vector<std::string>& args) {
  // The one line that names what is wrong has gone out already.
  const auto parsed = ParseExport(args, session.err);
  if (!parsed) return kUsage;
  const auto store = OpenForReading(session, "export", parsed->archive);
  if (!store) return kFailed;
  if (parsed->records) return ExportRecords(session, *store, *parsed->records, args);
  const collect::ExportRequest& request = parsed->request;
  collect::ExportOutcome outcome;
  try {
    outcome = collect::ExportSeries(*store, request);
  } catch (const archive::ArchiveError& error) {
    session.err << "datalogger-cli export: " << error.what() << '\n';
    return kFailed;
  }
  switch (outcome.status) {
    case collect::ExportStatus::written:
      session.out << std::filesystem::absolute(outcome.path).lexically_normal().string() << '\n';
      return 0;
    case collect::ExportStatus::unknown_series:
      session.err << "datalogger-cli export: archive " << store->Location() << " holds no series "
                  << request.series << '\n';
      break;
    case collect::ExportStatus::no_records:
      session.err << "datalogger-cli export: series " << request.series << " holds no record"
                  << RangeText(request) << "; nothing written\n";
      break;
    case collect::ExportStatus::cannot_write:
      session.err << "datalogger-cli export: cannot write " << outcome.path.string() << ": "
                  << outcome.error.message() << '\n';
      break;
  }
  return kFailed;
}

}  // namespace

void AddArchiveSubcommands(SubcommandTable& table) {
  const Word archive_option{"--archive", "A", "the archive: an SQLite file or a postgresql:// URI"};
  table["archive"] = {kListUsage,
                      "the series in the archive, one JSON line each, oldest first",
                      ArchiveCommand,
                      false,
                      {{"list", "", "list the series of the archive"}},
                      {archive_option}};
  table["export"] = {
      "export (SERIES | --logger L | --station S) [OPTIONS]",
      "a series, or a logger's or station's series merged, into files, printing\n"
      "                            their paths; options: --archive A, --eps,\n"
      "                            --format measurement|csv|netcdf|ismn, --network N,\n"
      "                            --from TIME, --to TIME, --output PATH",
      ExportCommand,
      false,
      {{"SERIES", "", "the series' number, as `archive list` gives it (or --logger, --station)",
        true}},
      {archive_option,
       {"--logger", "L", "every series of the logger, merged in time order"},
       {"--station", "S", "every series of the station's loggers, merged in time order"},
       {"--format", "F", "measurement (the default; one series), csv, netcdf or ismn"},
       {"--network", "N", "the network's name in the ismn folder and files (default datalogger)"},
       {"--eps", "", "permittivity instead of moisture"},
       {"--from", "TIME",
        "the first record time kept (ISO 8601: as the file shows it, or UTC with Z)"},
       {"--to", "TIME", "the last record time kept"},
       {"--output", "PATH", "a file, or an existing folder (default: the current one)"}}};
}

}  // namespace cli
