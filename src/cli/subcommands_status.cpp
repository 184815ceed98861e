// status: the state of every logger of the archive at a glance, one JSON
// line each, from the sync log, the positions and the series (the records
// themselves are never read, so it answers at once over any archive).
// Exit status 0 when every logger is ok, 1 when any is late or failing.
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "cli/json.h"
#include "cli/subcommand_steps.h"
#include "cli/subcommands.h"
#include "collect/logger_status.h"
#include "logger/utc_time.h"

namespace cli {
namespace {

constexpr const char* kStatusUsage = "status [--archive A] [--max-age DURATION]";

struct StatusArguments {
  std::optional<std::string> archive;
  std::int64_t max_age_s = collect::kDefaultMaxAge;
};

// A number with s, m, h or d: "90s", "15m", "6h", "1d".
std::optional<std::int64_t> ParseDuration(const std::string& text) {
  if (text.size() < 2 || text.size() > 10) return std::nullopt;
  const std::string number = text.substr(0, text.size() - 1);
  if (number.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  static constexpr std::pair<char, std::int64_t> kUnits[] = {
      {'s', 1}, {'m', 60}, {'h', 3600}, {'d', 86400}};
  for (const auto& [unit, seconds] : kUnits) {
    if (text.back() == unit) return std::stoll(number) * seconds;
  }
  return std::nullopt;
}

std::optional<StatusArguments> ParseStatus(const std::vector<std::string>& args) {
  StatusArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i + 1 == args.size()) return std::nullopt;
    if (args[i] == "--archive") {
      parsed.archive = args[++i];
    } else if (args[i] == "--max-age") {
      const auto age = ParseDuration(args[++i]);
      if (!age) return std::nullopt;
      parsed.max_age_s = *age;
    } else {
      return std::nullopt;
    }
  }
  return parsed;
}

Json StatusLine(const archive::LoggerSummary& logger, const collect::LoggerStatus& status) {
  Json line;
  line["station"] = logger.station ? Json(*logger.station) : Json(nullptr);
  line["logger"] = logger.logger;
  line["state"] = collect::StateText(status.state);
  line["last_visit"] = logger.last_visit
                           ? Json(logger::UtcText(std::chrono::duration_cast<std::chrono::seconds>(
                                                      logger.last_visit->time_since_epoch())
                                                      .count()))
                           : Json(nullptr);
  line["last_visit_complete"] = logger.last_visit_complete;
  line["failed_visits"] = logger.failed_visits;
  if (status.state == collect::LoggerState::failing) line["error"] = logger.error;
  line["last_record"] =
      status.last_record_utc ? Json(logger::UtcText(*status.last_record_utc)) : Json(nullptr);
  line["record_age_s"] = status.record_age_s ? Json(*status.record_age_s) : Json(nullptr);
  line["clock_drift"] = logger.clock_drift ? Json(*logger.clock_drift) : Json(nullptr);
  line["records"] = logger.records;
  line["series"] = logger.series;
  return line;
}

int Status(Session& session, const std::vector<std::string>& args) {
  const auto parsed = ParseStatus(args);
  if (!parsed) return Usage(session, kStatusUsage);
  const auto store = OpenForReading(session, "status", parsed->archive);
  if (!store) return kFailed;
  const auto now = std::chrono::system_clock::now();
  const std::int64_t now_s =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const std::int32_t pc_offset_s = logger::PcStandardOffset(now);
  bool all_ok = true;
  try {
    for (const archive::LoggerSummary& logger : store->Summaries()) {
      const collect::LoggerStatus status =
          collect::StatusOf(logger, now_s, parsed->max_age_s, pc_offset_s);
      all_ok = all_ok && status.state == collect::LoggerState::ok;
      session.out << Dump(StatusLine(logger, status)) << '\n';
    }
  } catch (const archive::ArchiveError& error) {
    session.err << "datalogger-cli status: " << error.what() << '\n';
    return kFailed;
  }
  return all_ok ? 0 : kFailed;
}

}  // namespace

void AddStatusSubcommands(SubcommandTable& table) {
  table["status"] = {
      kStatusUsage,
      "the state of every logger of the archive, one JSON line each: ok, late\n"
      "                            or failing; exit status 1 when any is not ok",
      Status,
      false,
      {},
      {{"--archive", "A", "the archive: an SQLite file or a postgresql:// URI"},
       {"--max-age", "DURATION", "a logger is late past it: a number with s, m, h or d (1d)"}}};
}

}  // namespace cli
