// sync: the records of the loggers on the bus that the archive does not
// hold yet, collected into it. One JSON line per series worked on; the
// progress of the series under way on standard error when it is a
// terminal.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_location.h"
#include "cli/interrupt.h"
#include "cli/json.h"
#include "cli/subcommand_steps.h"
#include "cli/sync_line.h"
#include "collect/sync.h"
#include "collect/visit_clock.h"

namespace cli {
namespace {

constexpr const char* kSyncUsage =
    "sync [--archive A] [--address N] [--all-series] [--retries R] [--clock-max-drift S]";

struct SyncArguments {
  std::optional<std::string> archive;
  collect::SyncOptions options;
};

bool IsCount(const std::string& text) {
  return !text.empty() && text.size() <= 4 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

std::optional<SyncArguments> ParseSync(const std::vector<std::string>& args) {
  SyncArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool has_value = i + 1 < args.size();
    if (word == "--all-series") {
      parsed.options.all_series = true;
    } else if (word == "--archive" && has_value) {
      parsed.archive = args[++i];
    } else if (word == "--address" && has_value && IsAddress(args[i + 1])) {
      parsed.options.addresses = {static_cast<std::uint8_t>(std::stoi(args[++i]))};
    } else if (word == "--retries" && has_value && IsCount(args[i + 1])) {
      parsed.options.retries = static_cast<unsigned>(std::stoi(args[++i]));
    } else if (word == "--clock-max-drift" && has_value && IsCount(args[i + 1])) {
      parsed.options.clock_max_drift = std::stoi(args[++i]);
    } else {
      return std::nullopt;
    }
  }
  return parsed;
}

// "T12345FE: 120/4097 blocks, 9.6 blocks/s, 6:59 left", over itself.
class ProgressLine {
 public:
  explicit ProgressLine(std::ostream& err) : err_(err) {}
  void Show(const collect::SyncProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    if (progress.blocks_done <= 1 || progress.logger != logger_) {
      logger_ = progress.logger;
      start_ = now;
    }
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(progress.blocks_done - 1) / seconds : 0;
    const std::size_t left = progress.blocks_expected - progress.blocks_done;
    char text[160];
    if (rate > 0) {
      const auto eta = static_cast<long>(static_cast<double>(left) / rate);
      std::snprintf(text, sizeof text, "\r%s: %zu/%zu blocks, %.1f blocks/s, %ld:%02ld left  ",
                    logger_.c_str(), progress.blocks_done, progress.blocks_expected, rate, eta / 60,
                    eta % 60);
    } else {
      std::snprintf(text, sizeof text, "\r%s: %zu/%zu blocks  ", logger_.c_str(),
                    progress.blocks_done, progress.blocks_expected);
    }
    err_ << text << std::flush;
    shown_ = true;
  }
  // Ends the line before other output.
  void Break() {
    if (shown_) err_ << '\n' << std::flush;
    shown_ = false;
  }

 private:
  std::ostream& err_;
  std::string logger_;
  std::chrono::steady_clock::time_point start_;
  bool shown_ = false;
};

int Sync(Session& session, const std::vector<std::string>& args) {
  const auto parsed = ParseSync(args);
  if (!parsed) return Usage(session, kSyncUsage);
  const std::optional<std::string> location = parsed->archive ? parsed->archive : [] {
    const auto path = archive::DefaultArchivePathFromEnvironment();
    return path ? std::optional(path->string()) : std::nullopt;
  }();
  if (!location) {
    session.err
        << "datalogger-cli: sync: no archive given, and neither XDG_DATA_HOME nor HOME is set\n";
    return kFailed;
  }
  std::unique_ptr<archive::Archive> store;
  try {
    store = archive::OpenArchive(*location);
  } catch (const archive::ArchiveError& error) {
    session.err << "datalogger-cli: " << error.what() << '\n';
    return kFailed;
  }
  devlink::TDeviceLink& link = session.form.Link();
  if (!link.IsOpen()) {
    session.err << "datalogger-cli: sync: the serial port is not open\n";
    return kFailed;
  }

  InstallInterruptHandlers();
  ProgressLine progress(session.err);
  bool all_complete = true;
  collect::SyncHooks hooks;
  hooks.cancel = InterruptRequested;
  if (session.progress_to_terminal)
    hooks.progress = [&](const collect::SyncProgress& p) { progress.Show(p); };
  hooks.series_done = [&](const collect::SeriesSync& series) {
    progress.Break();
    session.out << Dump(SeriesLine(series)) << std::endl;
    all_complete = all_complete && series.Complete() && !(series.clock && series.clock->NotSet());
    if (series.error == collect::SyncError::archive_failed)
      session.err << "datalogger-cli: " << series.ErrorMessage() << '\n';
    if (series.clock && series.clock->pc_clock_outside)
      session.err << "datalogger-cli: sync: " << series.logger << ": " << collect::kPcClockOutside
                  << '\n';
  };
  const collect::SyncReport report = collect::Sync(link, *store, parsed->options, hooks);
  progress.Break();
  if (InterruptRequested()) return InterruptExitStatus();
  if (report.targets.empty()) {
    session.err << "datalogger-cli: sync: no logger answered the search\n";
    return kFailed;
  }
  return all_complete ? 0 : kFailed;
}

}  // namespace

void AddSyncSubcommands(SubcommandTable& table) {
  table["sync"] = {kSyncUsage,
                   "collect the records not yet in the archive from the loggers on the bus;\n"
                   "                            one JSON line per series",
                   Sync,
                   true,
                   {},
                   {{"--archive", "A", "the archive: an SQLite file or a postgresql:// URI"},
                    AddressOption(),
                    {"--all-series", "", "every series the logger lists, not only the newest"},
                    {"--retries", "R", "asks of a short or garbled block before giving up (2)"},
                    {"--clock-max-drift", "S",
                     "seconds a logger's clock may be off before it is set (0: never set)"}}};
}

}  // namespace cli
