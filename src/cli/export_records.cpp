#include "cli/export_records.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <limits>
#include <ostream>

#include "cli/subcommand_steps.h"
#include "exports/shown_time.h"
#include "formats/records_export.h"
#include "logger/utc_time.h"

namespace cli {
namespace {

using Of = formats::RecordsExportRequest::Of;

struct RecordsArguments {
  std::optional<std::string> archive;
  formats::RecordsExportRequest request;
};

// A --from or --to: UTC with a "Z", else as the logger showed it.
std::optional<formats::TimeBound> TimeBoundOf(const std::string& text) {
  if (const auto utc = logger::ParseUtcTime(text)) return formats::TimeBound{utc, std::nullopt};
  if (const auto shown = exports::ParseIsoTime(text))
    return formats::TimeBound{std::nullopt, shown};
  return std::nullopt;
}

// nullopt after telling `err` what it does not take.
std::optional<RecordsArguments> ParseRecordsExport(const std::vector<std::string>& args,
                                                   std::ostream& err) {
  RecordsArguments parsed;
  formats::RecordsExportRequest& request = parsed.request;
  request.of = Of::series;
  std::string format = "measurement";
  bool named = false;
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
      request.mode = logger::DisplayMode::permittivity;
    } else if (word == "--archive") {
      parsed.archive = args[++i];
    } else if (word == "--output") {
      request.files.output = args[++i];
    } else if (word == "--network") {
      request.files.network = args[++i];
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
      (word == "--from" ? request.from : request.to) = *bound;
    } else if ((word == "--logger" || word == "--station") && !named) {
      request.of = word == "--logger" ? Of::logger : Of::station;
      request.name = args[++i];
      named = true;
    } else if (!named && word.rfind("--", 0) != 0) {
      const auto id = SeriesNumber(word);
      if (!id)
        return refuse("the series is a number as `archive list` shows it, not '" + word + "'");
      request.series = *id;
      named = true;
    } else {
      return refuse("unexpected '" + word + "'");
    }
  }
  if (!named) return refuse("missing argument SERIES, or --logger L, or --station S");
  if (network_given && format != "ismn") return refuse("--network is for --format ismn");
  if (format == "measurement")
    return refuse("the measurement file takes one series, not a whole logger or station");
  if (format == "ismn" && request.mode == logger::DisplayMode::permittivity)
    return refuse("ismn holds moisture, not permittivity (--eps)");
  const formats::TimeBound& from = request.from;
  const formats::TimeBound& to = request.to;
  const bool same_kind = (from.utc && to.utc) || (from.shown && to.shown);
  if (same_kind &&
      (from.utc ? *from.utc > *to.utc
                : logger::CalendarSeconds(*from.shown) > logger::CalendarSeconds(*to.shown)))
    return refuse("--from " + formats::BoundText(from) + " lies after --to " +
                  formats::BoundText(to));
  request.files.format = format == "csv"      ? formats::FileFormat::csv
                         : format == "netcdf" ? formats::FileFormat::netcdf
                                              : formats::FileFormat::ismn;
  return parsed;
}

}  // namespace

// A positive number; one beyond any id an archive gives is the largest id,
// which no archive holds either, so that it is told as a series not held.
std::optional<archive::SeriesId> SeriesNumber(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  archive::SeriesId id = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (failed == std::errc::result_out_of_range)
    return std::numeric_limits<archive::SeriesId>::max();
  if (failed != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
  return id;
}

bool IsRecordsExport(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--logger" || args[i] == "--station" || args[i] == "--network") return true;
    if (args[i] == "--format" && i + 1 < args.size() &&
        (args[i + 1] == "netcdf" || args[i + 1] == "ismn"))
      return true;
  }
  return false;
}

int ExportRecordsCommand(Session& session, const std::vector<std::string>& args,
                         const ArchiveOpener& open) {
  // The one line that names what is wrong has gone out already.
  std::optional<RecordsArguments> parsed = ParseRecordsExport(args, session.err);
  if (!parsed) return kUsage;
  const auto store = open(parsed->archive);
  if (!store) return kFailed;
  formats::RecordsExportRequest& request = parsed->request;
  std::string command = "datalogger-cli export";
  for (const std::string& arg : args) command += " " + arg;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  request.files.netcdf.source = "datalogger-cli " DATALOGGER_VERSION;
  request.files.netcdf.history =
      logger::UtcText(std::chrono::duration_cast<std::chrono::seconds>(now).count()) + " " +
      command;
  formats::RecordsExportOutcome outcome;
  try {
    outcome = formats::ExportRecords(*store, request);
  } catch (const archive::ArchiveError& error) {
    session.err << "datalogger-cli export: " << error.what() << '\n';
    return kFailed;
  }
  if (outcome.status != formats::RecordsExportStatus::written) {
    session.err << "datalogger-cli export: "
                << formats::NotWrittenText(request, outcome, store->Location()) << '\n';
    return kFailed;
  }
  for (const auto& path : outcome.files.paths)
    session.out << std::filesystem::absolute(path).lexically_normal().string() << '\n';
  return 0;
}

}  // namespace cli
