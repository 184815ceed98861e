// collect: every station of a station file synced as `sync` would, all
// stations at once. A bus is one line, so each station has a worker thread
// of its own with its own port and its own archive connection, and syncs
// its loggers one after the other. The workers share nothing but the
// output, which takes each line whole; the station lines follow once every
// worker has ended, in the order of the file.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "app/archive_open.h"
#include "app/port_messages.h"
#include "app/station_note.h"
#include "cli/interrupt.h"
#include "cli/json.h"
#include "cli/subcommand_steps.h"
#include "cli/sync_line.h"
#include "collect/bus_targets.h"
#include "collect/sync.h"
#include "files/whole_file.h"
#include "link/device_link.h"
#include "port/clock.h"
#include "port/line_port.h"
#include "port/tcp_location.h"
#include "stations/station_file.h"

namespace cli {
namespace {

constexpr const char* kCollectUsage = "collect STATIONS [--archive A]";

struct CollectArguments {
  std::string stations;
  std::optional<std::string> archive;
};

std::optional<CollectArguments> ParseCollect(const std::vector<std::string>& args) {
  CollectArguments parsed;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--archive" && i + 1 < args.size() && !args[i + 1].empty()) {
      parsed.archive = args[++i];
    } else if (args[i].starts_with("--")) {
      return std::nullopt;
    } else {
      words.push_back(args[i]);
    }
  }
  if (words.size() != 1) return std::nullopt;
  parsed.stations = words.front();
  return parsed;
}

// Standard output and standard error as the workers share them: each line
// is written whole, never into another.
class SharedLines {
 public:
  SharedLines(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  void Out(const Json& line) {
    const std::string text = Dump(line) + '\n';
    const std::lock_guard lock(mutex_);
    out_ << text << std::flush;
  }
  void Err(const std::string& line) {
    const std::lock_guard lock(mutex_);
    err_ << line << '\n' << std::flush;
  }

 private:
  std::mutex mutex_;
  std::ostream& out_;
  std::ostream& err_;
};

// A station with what its worker needs of the program's settings, all
// found before the workers start.
struct StationJob {
  stations::Station station;
  std::string device;                         // what its port opens
  std::optional<std::filesystem::path> link;  // the ports folder's entry of a port name
  std::optional<std::string> archive;         // none: no archive given and no default
};

struct StationResult {
  bool complete = false;
  std::string error;
};

// The first series that is not complete, as "T12345FE: no answer", or a
// clock that did not take its time ("T12345FE: clock not set": its records
// are kept).
std::optional<std::string> FirstFailure(const collect::SyncReport& report) {
  for (const collect::LoggerSync& logger : report.loggers) {
    for (const collect::SeriesSync& series : logger.series) {
      if (!series.Complete()) return logger.logger + ": " + series.ErrorMessage();
      if (series.clock && series.clock->NotSet()) return logger.logger + ": clock not set";
    }
  }
  return std::nullopt;
}

// The loggers a visit of the station visits: those it names, by entry or
// by address (named as the archive last knew that address at the station,
// else "address-N"), then the others the archive knows at it; each once.
std::vector<std::string> StationLoggers(const stations::Station& station,
                                        const archive::Archive& store) {
  std::vector<std::string> here;
  for (const archive::LoggerSummary& summary : store.Summaries())
    if (summary.station == station.name) here.push_back(summary.logger);
  std::vector<std::string> known = collect::KnownLoggers(store);
  std::erase_if(known, [&](const std::string& logger) {
    return std::find(here.begin(), here.end(), logger) == here.end();
  });
  std::vector<std::string> loggers;
  const auto add = [&](const std::string& logger) {
    if (std::find(loggers.begin(), loggers.end(), logger) == loggers.end())
      loggers.push_back(logger);
  };
  for (const stations::StationLogger& logger : station.loggers)
    add(logger.entry ? *logger.entry : collect::LoggerIdentity({}, *logger.address, known));
  for (const std::uint8_t address : station.addresses)
    add(collect::LoggerIdentity({}, address, known));
  for (const std::string& logger : here) add(logger);
  return loggers;
}

// A station that cannot be reached is a failed visit of each of its
// loggers, with the station's cause as its error: `status` tells them
// failing at once, not late a day later. The loggers are named under it.
void LogUnreached(archive::Archive& store, const stations::Station& station,
                  const std::string& cause) {
  const auto now = std::chrono::system_clock::now();
  for (const std::string& logger : StationLoggers(station, store)) {
    archive::SyncLogEntry entry{now, now, logger, std::nullopt, 0, 0, false, cause};
    entry.visit = now;
    store.LogSync(entry);
    store.NameLogger(logger, station.name);
  }
}

StationResult CollectStation(const StationJob& job, SharedLines& lines) {
  const std::string& port = job.station.port;
  const auto fail = [&](const std::string& why) {
    lines.Err("datalogger-cli: collect: station " + port + ": " + why);
    return StationResult{false, why};
  };
  const app::OpenedArchive opened = app::OpenArchiveAt(job.archive);
  if (!opened.archive) return fail(opened.failure);
  // An interrupted search found nothing because it was stopped.
  const auto unreached = [&](const std::string& why) {
    try {
      if (!InterruptRequested()) LogUnreached(*opened.archive, job.station, why);
    } catch (const archive::ArchiveError& error) {
      lines.Err("datalogger-cli: collect: station " + port + ": " + error.what());
    }
    return fail(why);
  };
  port::SystemClock clock;
  devlink::TDeviceLink link(std::make_unique<port::LinePort>(), clock);
  if (!link.Open(job.device, devlink::kStartupTimeouts))
    return unreached(app::msg::PortNotOpened(port, job.device, *link.LastOpenError(), job.link));

  collect::SyncHooks hooks;
  hooks.cancel = InterruptRequested;
  hooks.series_done = [&](const collect::SeriesSync& series) {
    Json line = SeriesLine(series);
    line["port"] = port;
    lines.Out(line);
  };
  collect::SyncOptions options;
  options.addresses = job.station.addresses;
  options.line_delay_ms = job.station.line_delay_ms;
  options.utc_offset_s = job.station.utc_offset_s;
  options.clock_max_drift = job.station.clock_max_drift;
  const collect::SyncReport report = collect::Sync(link, *opened.archive, options, hooks);
  link.Close();
  if (report.targets.empty()) return unreached("no logger answered the search");
  try {
    app::NoteStation(*opened.archive, job.station, report);
  } catch (const archive::ArchiveError& error) {
    return fail(error.what());
  }
  if (const auto failure = FirstFailure(report)) return fail(*failure);
  return StationResult{true, ""};
}

// The worker of one station: whatever goes wrong in it fails that station.
void RunStation(const StationJob& job, SharedLines& lines, StationResult& result) {
  try {
    result = CollectStation(job, lines);
  } catch (const std::exception& error) {
    lines.Err("datalogger-cli: collect: station " + job.station.port + ": " + error.what());
    result = {false, error.what()};
  }
}

// The line a port opens, for telling two stations on one line: a device
// path with its links resolved (/dev/serial/by-id/... is its /dev/ttyUSB0).
std::string LineOf(const port::PortNameMap& names, const std::string& port) {
  const std::string device = names.DevicePath(port);
  if (port::IsTcpLocation(device)) return device;
  std::error_code ignored;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(device, ignored);
  return resolved.empty() ? device : resolved.string();
}

Json StationLine(const stations::Station& station, const StationResult& result) {
  Json line;
  line["station"] = station.port;
  // A station the file names; one without a name goes by its port.
  if (station.name != station.port) line["name"] = station.name;
  line["complete"] = result.complete;
  if (!result.complete) line["error"] = result.error;
  return line;
}

int Collect(PlainSession& session, const std::vector<std::string>& args) {
  const auto parsed = ParseCollect(args);
  if (!parsed) return Usage(session.err, kCollectUsage);
  const auto read = files::ReadRegularFile(parsed->stations, stations::kStationFileSizeLimit);
  if (const auto* problem = std::get_if<files::FileProblem>(&read)) {
    session.err << "datalogger-cli: collect: the station file " << parsed->stations << ": "
                << files::WhyText(*problem) << '\n';
    return kUsage;
  }
  const std::string* text = std::get_if<std::string>(&read);
  const port::PortNameMap& names = session.line.port_names;
  const stations::StationFile file = stations::ParseStationFile(
      *text, parsed->stations, [&](const std::string& port) { return LineOf(names, port); });
  std::vector<std::string> errors = file.errors;
  const std::vector<std::string> since =
      stations::SinceFaults(file.stations, parsed->stations, std::chrono::system_clock::now());
  errors.insert(errors.end(), since.begin(), since.end());
  for (const std::string& error : errors)
    session.err << "datalogger-cli: collect: " << error << '\n';
  if (!errors.empty()) return kUsage;

  const std::optional<std::string> default_archive = app::ArchiveLocation(parsed->archive);
  std::vector<StationJob> jobs;
  for (const stations::Station& station : file.stations) {
    StationJob& job =
        jobs.emplace_back(StationJob{station, names.DevicePath(station.port), std::nullopt,
                                     station.archive ? station.archive : default_archive});
    if (port::PortNameMap::IsPortName(station.port))
      job.link = names.FindEntry(station.port).value_or(names.LinkPath(station.port));
  }

  InstallInterruptHandlers();
  SharedLines lines(session.out, session.err);
  std::vector<StationResult> results(jobs.size());
  {
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < jobs.size(); ++i)
      workers.emplace_back(RunStation, std::cref(jobs[i]), std::ref(lines), std::ref(results[i]));
  }
  bool all_complete = true;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    lines.Out(StationLine(jobs[i].station, results[i]));
    all_complete = all_complete && results[i].complete;
  }
  if (InterruptRequested()) return InterruptExitStatus();
  return all_complete ? 0 : kFailed;
}

}  // namespace

void AddCollectSubcommands(SubcommandTable& table) {
  table["collect"] = {kCollectUsage,
                      "sync every station of a station file, all at once;\n"
                      "                            one JSON line per series, then one per station",
                      Collect,
                      {{"STATIONS", "", "the station file (TOML, [[station]] tables)"}},
                      {{"--archive", "A", "the archive of the stations that name none"}}};
}

}  // namespace cli
