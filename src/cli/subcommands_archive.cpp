// What the archive holds, for scripts: `archive list`, one JSON line per
// series, and `export`, a series into the measurement file or CSV. Both
// only read the archive; it must exist.
#include <charconv>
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
#include "logger/clock.h"

namespace cli {
namespace {

constexpr const char* kListUsage = "archive list [--archive A]";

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
};

std::optional<archive::SeriesId> SeriesNumber(const std::string& text) {
  archive::SeriesId id = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (failed != std::errc() || end != text.data() + text.size() || id <= 0 || text[0] == '+')
    return std::nullopt;
  return id;
}

// nullopt after telling `err` what it does not take.
std::optional<ExportArguments> ParseExport(const std::vector<std::string>& args,
                                           std::ostream& err) {
  ExportArguments parsed;
  bool series_given = false;
  const auto refuse = [&err](const std::string& why) {
    err << "datalogger-cli export: " << why << '\n';
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool takes_value = word == "--archive" || word == "--format" || word == "--from" ||
                             word == "--to" || word == "--output";
    if (takes_value && i + 1 == args.size()) return refuse(word + " needs a value");
    if (word == "--eps") {
      parsed.request.mode = logger::DisplayMode::permittivity;
    } else if (word == "--archive") {
      parsed.archive = args[++i];
    } else if (word == "--output") {
      parsed.request.output = args[++i];
    } else if (word == "--format") {
      const std::string& format = args[++i];
      if (format != "measurement" && format != "csv")
        return refuse("unknown format '" + format + "' (measurement or csv)");
      parsed.request.format =
          format == "csv" ? collect::ExportFormat::csv : collect::ExportFormat::measurement;
    } else if (word == "--from" || word == "--to") {
      const std::string& text = args[++i];
      const auto time = collect::ParseIsoTime(text);
      if (!time)
        return refuse(word + " takes a time such as 2006-03-18T12:00:00, not '" + text + "'");
      (word == "--from" ? parsed.request.from : parsed.request.to) = time;
    } else if (!series_given && word.rfind("--", 0) != 0) {
      const auto id = SeriesNumber(word);
      if (!id)
        return refuse("the series is a number as `archive list` shows it, not '" + word + "'");
      parsed.request.series = *id;
      series_given = true;
    } else {
      return refuse("unexpected '" + word + "'");
    }
  }
  if (!series_given) return refuse("which series? (its number as `archive list` shows it)");
  const auto& from = parsed.request.from;
  const auto& to = parsed.request.to;
  if (from && to && logger::CalendarSeconds(*from) > logger::CalendarSeconds(*to))
    return refuse("--from " + collect::IsoTime(*from) + " lies after --to " +
                  collect::IsoTime(*to));
  return parsed;
}

// What the range of the request says, for the message that it holds nothing.
std::string RangeText(const collect::ExportRequest& request) {
  std::string text;
  if (request.from) text += " from " + collect::IsoTime(*request.from);
  if (request.to) text += " to " + collect::IsoTime(*request.to);
  return text;
}

int ExportCommand(Session& session, const std::vector<std::string>& args) {
  // The one line that names what is wrong has gone out already.
  const auto parsed = ParseExport(args, session.err);
  if (!parsed) return kUsage;
  const auto store = OpenForReading(session, "export", parsed->archive);
  if (!store) return kFailed;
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

void AddArchiveSubcommands(SubcommandTable& table) {
  const Word archive_option{"--archive", "A", "the archive: an SQLite file or a postgresql:// URI"};
  table["archive"] = {kListUsage,
                      "the series in the archive, one JSON line each, oldest first",
                      ArchiveCommand,
                      false,
                      {{"list", "", "list the series of the archive"}},
                      {archive_option}};
  table["export"] = {
      "export SERIES [OPTIONS]",
      "a series of the archive into a file, printing its path; options:\n"
      "                            --archive A, --format measurement|csv, --eps,\n"
      "                            --from TIME, --to TIME, --output PATH",
      ExportCommand,
      false,
      {{"SERIES", "", "the series' number, as `archive list` gives it"}},
      {archive_option,
       {"--format", "F", "measurement (the default) or csv"},
       {"--eps", "", "permittivity instead of moisture"},
       {"--from", "TIME", "the first record time kept (ISO 8601, as the file shows it)"},
       {"--to", "TIME", "the last record time kept"},
       {"--output", "PATH", "a file, or an existing folder (default: the current one)"}}};
}

}  // namespace cli
