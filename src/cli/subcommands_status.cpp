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
#include "collect/status_metrics.h"

namespace cli {
namespace {

constexpr const char* kStatusUsage =
    "status [--archive A] [--max-age DURATION] [--format json|prometheus]";

struct StatusArguments {
  std::optional<std::string> archive;
  std::int64_t max_age_s = collect::kDefaultMaxAge;
  bool prometheus = false;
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

std::nullopt_t RefuseStatus(std::ostream& err, const std::string& why) {
  err << "datalogger-cli status: " << why << '\n';
  return std::nullopt;
}

// The arguments, or nullopt once the one that is wrong is told on `err`.
std::optional<StatusArguments> ParseStatus(const std::vector<std::string>& args,
                                           std::ostream& err) {
  StatusArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word != "--archive" && word != "--max-age" && word != "--format")
      return RefuseStatus(err, "unexpected '" + word + "'");
    if (i + 1 == args.size()) return RefuseStatus(err, word + " needs a value");
    const std::string& value = args[++i];
    if (word == "--archive") {
      parsed.archive = value;
    } else if (word == "--max-age") {
      const auto age = ParseDuration(value);
      if (!age)
        return RefuseStatus(
            err, "--max-age takes a number with s, m, h or d (such as 6h), not '" + value + "'");
      parsed.max_age_s = *age;
    } else if (value == "json" || value == "prometheus") {
      parsed.prometheus = value == "prometheus";
    } else {
      return RefuseStatus(err, "unknown format '" + value + "' (json or prometheus)");
    }
  }
  return parsed;
}

int Status(PlainSession& session, const std::vector<std::string>& args) {
  const auto parsed = ParseStatus(args, session.err);
  if (!parsed) return kUsage;
  const auto store = OpenForReading(session, "status", parsed->archive);
  if (!store) return kFailed;
  std::vector<collect::StatusRow> rows;
  try {
    rows = collect::StatusRows(*store, std::chrono::system_clock::now(), parsed->max_age_s);
  } catch (const archive::ArchiveError& error) {
    session.err << "datalogger-cli status: " << error.what() << '\n';
    return kFailed;
  }
  bool all_ok = true;
  for (const collect::StatusRow& row : rows) {
    all_ok = all_ok && row.status.state == collect::LoggerState::ok;
    if (!parsed->prometheus) session.out << Dump(collect::StatusLine(row)) << '\n';
  }
  if (parsed->prometheus) session.out << collect::StatusMetrics(rows);
  return all_ok ? 0 : kFailed;
}

}  // namespace

void AddStatusSubcommands(SubcommandTable& table) {
  table["status"] = {
      kStatusUsage,
      "the state of every logger of the archive, one JSON line each: ok, late\n"
      "                            or failing; exit status 1 when any is not ok",
      Status,
      {},
      {{"--archive", "A", "the archive: an SQLite file or a postgresql:// URI"},
       {"--max-age", "DURATION", "a logger is late past it: a number with s, m, h or d (1d)"},
       {"--format", "F", "json (the default) or prometheus (its text format)"}}};
}

}  // namespace cli
