// `flag add|list|remove`: an operator's flags on a logger's records, kept in
// the archive. A flag holds one logger and a span of UTC times: times given
// as the logger showed them become UTC by that logger's visits' offsets, so
// `--station` makes one flag per logger of the station, each printed.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/archive_open.h"
#include "archive/archive.h"
#include "cli/export_arguments.h"
#include "cli/json.h"
#include "cli/subcommand_steps.h"
#include "cli/subcommands.h"
#include "exports/record_times.h"
#include "exports/series_channels.h"
#include "exports/shown_time.h"
#include "formats/archive_stream.h"
#include "formats/records_export.h"
#include "logger/utc_time.h"
#include "stations/station_file.h"

namespace cli {
namespace {

constexpr const char* kFlagUsage =
    "flag add (--logger L | --station S) --from T --to T [--channel H ...] --reason TEXT "
    "[--archive A]\n"
    "       datalogger-cli flag list [--logger L | --station S] [--archive A]\n"
    "       datalogger-cli flag remove ID [--archive A]";

struct FlagArguments {
  std::string action;  // add, list, remove
  std::optional<std::string> archive;
  std::optional<std::string> logger;
  std::optional<std::string> station;
  std::optional<formats::TimeBound> from;
  std::optional<formats::TimeBound> to;
  std::vector<std::string> channels;
  std::optional<std::string> reason;
  archive::FlagId id = 0;
};

std::nullopt_t RefuseFlag(std::ostream& err, const std::string& why) {
  err << "datalogger-cli flag: " << why << '\n';
  return std::nullopt;
}

// RefuseFlag for a step that says whether it went well: false.
bool Refused(std::ostream& err, const std::string& why) {
  RefuseFlag(err, why);
  return false;
}

// Every head the measurement file gives a channel: "M1" to "M8", "T1", ...
const std::set<std::string>& KnownHeads() {
  static const std::set<std::string> heads = [] {
    archive::ChannelMasks every{};
    every.fill(0xFF);
    const auto all = exports::ChannelHeads(every, logger::DisplayMode::moisture);
    return std::set<std::string>(all.begin(), all.end());
  }();
  return heads;
}

// Why the text is not whole UTF-8; none when it is.
std::optional<std::string> Utf8Fault(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || i + length > text.size()) return "--reason is not UTF-8 text";
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2)
        return "--reason is not UTF-8 text";
    }
    i += length;
  }
  return std::nullopt;
}

std::optional<std::string> ReasonFault(const std::string& reason) {
  if (reason.empty()) return "--reason needs a text";
  if (auto fault = Utf8Fault(reason)) return fault;
  return stations::ControlFault("--reason", reason);
}

// The value of the option at args[i], which it steps past; nullopt after
// telling `err` when there is none.
std::optional<std::string> ValueOf(const std::vector<std::string>& args, std::size_t& i,
                                   std::ostream& err) {
  if (i + 1 == args.size() || args[i + 1].empty())
    return RefuseFlag(err, args[i] + " needs a value");
  return args[++i];
}

// One option of `flag` into `parsed`; false after telling `err` why not.
bool TakeOption(FlagArguments& parsed, const std::vector<std::string>& args, std::size_t& i,
                std::ostream& err) {
  const std::string word = args[i];
  const bool adding = parsed.action == "add";
  const bool naming = parsed.action != "remove";
  if (word != "--archive" && !(naming && (word == "--logger" || word == "--station")) &&
      !(adding &&
        (word == "--from" || word == "--to" || word == "--channel" || word == "--reason")))
    return Refused(err, "flag " + parsed.action + " does not take '" + word + "'");
  const auto value = ValueOf(args, i, err);
  if (!value) return false;
  if (word == "--archive") {
    parsed.archive = *value;
  } else if (word == "--logger" || word == "--station") {
    if (parsed.logger || parsed.station)
      return Refused(err, "one --logger or one --station, not both or twice");
    (word == "--logger" ? parsed.logger : parsed.station) = *value;
  } else if (word == "--from" || word == "--to") {
    const auto bound = formats::TimeBoundOf(*value);
    if (!bound)
      return Refused(err, word +
                              " takes a time such as 2006-03-18T12:00:00 (or UTC, "
                              "2006-03-18T11:00:00Z), not '" +
                              *value + "'");
    (word == "--from" ? parsed.from : parsed.to) = *bound;
  } else if (word == "--channel") {
    if (!KnownHeads().contains(*value))
      return Refused(err,
                     "--channel takes a head of the measurement file such as M1 or T2, "
                     "not '" +
                         *value + "'");
    if (std::find(parsed.channels.begin(), parsed.channels.end(), *value) == parsed.channels.end())
      parsed.channels.push_back(*value);
  } else {
    if (const auto fault = ReasonFault(*value)) return Refused(err, *fault);
    parsed.reason = *value;
  }
  return true;
}

// The arguments, or nullopt once what is wrong is told on `err`.
std::optional<FlagArguments> ParseFlag(const std::vector<std::string>& args, std::ostream& err) {
  FlagArguments parsed;
  if (args.empty() || (args[0] != "add" && args[0] != "list" && args[0] != "remove"))
    return RefuseFlag(err, "add, list or remove, not '" + (args.empty() ? "" : args[0]) + "'");
  parsed.action = args[0];
  bool has_id = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].starts_with("--")) {
      if (!TakeOption(parsed, args, i, err)) return std::nullopt;
    } else if (parsed.action == "remove" && !has_id) {
      const auto id = SeriesNumber(args[i]);
      if (!id)
        return RefuseFlag(err, "a flag is a number as `flag list` shows it, not '" + args[i] + "'");
      parsed.id = *id;
      has_id = true;
    } else {
      return RefuseFlag(err, "unexpected '" + args[i] + "'");
    }
  }
  if (parsed.action == "remove" && !has_id)
    return RefuseFlag(err, "flag remove needs the flag's ID");
  if (parsed.action != "add") return parsed;
  if (!parsed.logger && !parsed.station)
    return RefuseFlag(err, "flag add needs --logger or --station");
  if (!parsed.from || !parsed.to) return RefuseFlag(err, "flag add needs --from and --to");
  if (!parsed.reason) return RefuseFlag(err, "flag add needs --reason");
  return parsed;
}

std::string UtcTextOf(std::chrono::system_clock::time_point time) {
  return logger::UtcText(
      std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
}

Json FlagLine(const archive::OperatorFlag& flag) {
  Json line;
  line["flag"] = flag.id;
  line["logger"] = flag.logger;
  line["channels"] = flag.channels;
  line["from"] = logger::UtcText(flag.from_utc);
  line["to"] = logger::UtcText(flag.to_utc);
  line["reason"] = flag.reason;
  line["made"] = UtcTextOf(flag.made);
  line["by"] = flag.by;
  return line;
}

// A bound in UTC for the records of a logger whose counts take `times`:
// a shown time is the first (from) or last (to) count shown there; none
// when no count of the logger's clock is shown there.
std::optional<std::int64_t> UtcOfBound(const formats::TimeBound& bound, bool from,
                                       const exports::RecordTimes& times) {
  if (bound.utc) return bound.utc;
  const auto count =
      from ? exports::FirstCountShownFrom(*bound.shown) : exports::LastCountShownUpTo(*bound.shown);
  if (!count) return std::nullopt;
  return times.UtcOf(*count);
}

// The loggers the flags are made for; empty after telling `err` there are none.
std::vector<std::string> FlaggedLoggers(const archive::Archive& store, const FlagArguments& parsed,
                                        std::ostream& err) {
  std::vector<std::string> loggers;
  if (parsed.logger) {
    if (!store.FindSeries(*parsed.logger).empty())
      loggers.push_back(*parsed.logger);
    else
      err << "datalogger-cli flag: no logger " << *parsed.logger << " in the archive\n";
    return loggers;
  }
  for (const archive::LoggerSummary& summary : store.Summaries()) {
    if (summary.station == *parsed.station) loggers.push_back(summary.logger);
  }
  if (loggers.empty())
    err << "datalogger-cli flag: no station " << *parsed.station
        << " with loggers in the archive\n";
  return loggers;
}

// The flag to add for `logger`; nullopt after telling `err` that the span
// lies beyond the logger's clock or ends before it begins.
std::optional<archive::NewFlag> NewFlagOf(const archive::Archive& store,
                                          const FlagArguments& parsed, const std::string& logger,
                                          std::chrono::system_clock::time_point made,
                                          std::ostream& err) {
  const exports::RecordTimes times(exports::LoggerOffsetsOf(store, logger));
  const auto from = UtcOfBound(*parsed.from, true, times);
  const auto to = UtcOfBound(*parsed.to, false, times);
  if (!from || !to)
    return RefuseFlag(err,
                      "--from or --to lies beyond every time the clock of " + logger + " shows");
  if (*from > *to)
    return RefuseFlag(err, "--from " + formats::BoundText(*parsed.from) + " lies after --to " +
                               formats::BoundText(*parsed.to) + " (for " + logger + ")");
  return archive::NewFlag{logger, parsed.channels, *from, *to, *parsed.reason, made};
}

// Every flag is checked before the first is added, so that a span refused
// for one logger of a station adds none.
int AddFlags(PlainSession& session, archive::Archive& store, const FlagArguments& parsed) {
  const std::vector<std::string> loggers = FlaggedLoggers(store, parsed, session.err);
  if (loggers.empty()) return kFailed;
  const auto made = std::chrono::system_clock::now();
  std::vector<archive::NewFlag> flags;
  for (const std::string& logger : loggers) {
    auto flag = NewFlagOf(store, parsed, logger, made, session.err);
    if (!flag) return kUsage;
    flags.push_back(std::move(*flag));
  }
  for (const archive::NewFlag& flag : flags)
    session.out << Dump(FlagLine(store.AddFlag(flag))) << '\n';
  return 0;
}

std::unique_ptr<archive::Archive> OpenFor(PlainSession& session, const FlagArguments& parsed) {
  if (parsed.action == "list") return OpenForReading(session, "flag list", parsed.archive);
  return OpenForWriting(session, "flag " + parsed.action, parsed.archive);
}

int Run(PlainSession& session, archive::Archive& store, const FlagArguments& parsed) {
  if (parsed.action == "list") {
    for (const archive::OperatorFlag& flag :
         store.FlagsInForce({.logger = parsed.logger, .station = parsed.station}))
      session.out << Dump(FlagLine(flag)) << '\n';
    return 0;
  }
  if (parsed.action == "remove") {
    store.RemoveFlag(parsed.id, std::chrono::system_clock::now());
    return 0;
  }
  return AddFlags(session, store, parsed);
}

int FlagCommand(PlainSession& session, const std::vector<std::string>& args) {
  const auto parsed = ParseFlag(args, session.err);
  if (!parsed) return Usage(session.err, kFlagUsage);
  const auto store = OpenFor(session, *parsed);
  if (!store) return kFailed;
  try {
    return Run(session, *store, *parsed);
  } catch (const archive::ArchiveError& error) {
    session.err << "datalogger-cli flag " << parsed->action << ": " << error.what() << '\n';
    return kFailed;
  }
}

}  // namespace

void AddFlagSubcommands(SubcommandTable& table) {
  table["flag"] = {
      "flag add|list|remove [OPTIONS]",
      "an operator's quality flags on a logger's records, kept in the archive:\n"
      "                            add one (a JSON line each), list those in force,\n"
      "                            remove one by its ID",
      FlagCommand,
      {{"add|list|remove", "", "add a flag, list the flags in force, or remove one"},
       {"ID", "", "the flag to remove, as `flag list` gives it", true}},
      {{"--archive", "A", "the archive: an SQLite file or a postgresql:// URI"},
       {"--logger", "L", "the logger flagged (add), or whose flags are listed"},
       {"--station", "S", "every logger of the station: a flag for each (add), or theirs listed"},
       {"--from", "T",
        "the first record time flagged (ISO 8601: as the file shows it, or UTC with Z)"},
       {"--to", "T", "the last record time flagged"},
       {"--channel", "H",
        "a channel flagged, by its head (M1, T2, ...); again for more; none: all"},
       {"--reason", "TEXT", "why the records are flagged"}}};
}

}  // namespace cli
