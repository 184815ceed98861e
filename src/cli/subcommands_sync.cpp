// sync: the records of the loggers on the bus that the archive does not
// hold yet, collected into it. One JSON line per series worked on; the
// progress of the series under way on standard error when it is a
// terminal.
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/archive_open.h"
#include "app/archive_sync.h"
#include "cli/interrupt.h"
#include "cli/json.h"
#include "cli/subcommand_steps.h"
#include "cli/sync_line.h"
#include "collect/sync.h"
#include "collect/visit_clock.h"
#include "port/clock.h"
#include "stations/station_file.h"

namespace cli {
namespace {

constexpr const char* kSyncUsage =
    "sync [--archive A] [--address N] [--all-series] [--retries R] [--line-delay MS] "
    "[--clock-max-drift S]";

struct SyncArguments {
  std::optional<std::string> archive;
  collect::SyncOptions options;
};

// Four digits at most, so the std::stoi that follows in ParseSync gets 0 to 9999 and cannot
// overflow; a sign, a blank or an empty text is refused.
bool IsCount(const std::string& text) {
  return !text.empty() && text.size() <= 4 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// The tests run left to right: std::stoi is reached only with one to five digits, at most 99999,
// so it neither throws nor overflows before the limit is compared.
bool IsLineDelay(const std::string& text) {
  return !text.empty() && text.size() <= 5 &&
         text.find_first_not_of("0123456789") == std::string::npos &&
         std::stoi(text) <= stations::kMaxLineDelayMs;
}

// An option whose value is missing or fails its check falls through to the last branch, and the
// whole command line is refused. An option given twice keeps its later value.
std::optional<SyncArguments> ParseSync(const std::vector<std::string>& args) {
  SyncArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool has_value = i + 1 < args.size();
    if (word == "--all-series") {
      parsed.options.all_series = true;
    } else if (word == "--archive" && has_value && !args[i + 1].empty()) {
      parsed.archive = args[++i];
    } else if (word == "--address" && has_value && IsAddress(args[i + 1])) {
      // The list is replaced, not added to: `--address 3 --address 5` leaves only 5.
      parsed.options.addresses = {static_cast<std::uint8_t>(std::stoi(args[++i]))};
    } else if (word == "--retries" && has_value && IsCount(args[i + 1])) {
      parsed.options.retries = static_cast<unsigned>(std::stoi(args[++i]));
    } else if (word == "--line-delay" && has_value && IsLineDelay(args[i + 1])) {
      parsed.options.line_delay_ms = static_cast<std::uint32_t>(std::stoi(args[++i]));
    } else if (word == "--clock-max-drift" && has_value && IsCount(args[i + 1])) {
      parsed.options.clock_max_drift = std::stoi(args[++i]);
    } else {
      return std::nullopt;
    }
  }
  return parsed;
}

// "T12345FE: 120/4097 blocks, 9.6 blocks/s, 6 min 59 s left", over itself.
class ProgressLine {
 public:
  explicit ProgressLine(std::ostream& err) : err_(err) {}
  void Show(const collect::SyncProgress& progress) {
    const app::SyncPace shown = pace_.At(progress, clock_.MonotonicUs());
    // The carriage return writes over the line before, and the two trailing blanks cover up to two
    // characters left of a longer one. No newline ends it, hence the flush.
    err_ << '\r' << shown.logger << ": " << shown.blocks_done << '/' << shown.blocks_expected
         << " blocks" << (shown.pace.empty() ? "" : ", ") << shown.pace << "  " << std::flush;
    shown_ = true;
  }
  // Ends the line before other output.
  void Break() {
    // With no line on show nothing is written, so a second call in a row adds no blank line.
    if (shown_) err_ << '\n' << std::flush;
    shown_ = false;
  }

 private:
  std::ostream& err_;
  port::SystemClock clock_;
  app::SyncPaceClock pace_;
  bool shown_ = false;
};

int Sync(Session& session, const std::vector<std::string>& args) {
  const auto parsed = ParseSync(args);
  if (!parsed) return Usage(session, kSyncUsage);
  const app::OpenedArchive opened = app::OpenArchiveAt(app::ArchiveLocation(parsed->archive));
  if (!opened.archive) {
    session.err << "datalogger-cli: " << (opened.located ? "" : "sync: ") << opened.failure << '\n';
    return kFailed;
  }
  devlink::TDeviceLink& link = session.form.Link();
  if (!link.IsOpen()) {
    session.err << "datalogger-cli: sync: the serial port is not open\n";
    return kFailed;
  }

  // The handlers come before the readout because SeriesSyncRun asks the cancel hook between
  // blocks: an interrupt ends the series there, and the records queued so far are still committed.
  InstallInterruptHandlers();
  ProgressLine progress(session.err);
  bool all_complete = true;
  collect::SyncHooks hooks;
  hooks.cancel = InterruptRequested;
  if (session.progress_to_terminal)
    hooks.progress = [&](const collect::SyncProgress& p) { progress.Show(p); };
  // The progress line is ended first so that the JSON does not run on from it when both streams
  // share a terminal; std::endl hands each line on as soon as its series is over.
  hooks.series_done = [&](const collect::SeriesSync& series) {
    progress.Break();
    session.out << Dump(SeriesLine(series)) << std::endl;
    // One bad series decides the exit status of the whole sync, and a clock reported as NotSet
    // counts too, even where the series itself is complete.
    all_complete = all_complete && series.Complete() && !(series.clock && series.clock->NotSet());
    if (series.error == collect::SyncEnd::archive_failed)
      session.err << "datalogger-cli: " << series.ErrorMessage() << '\n';
    if (series.clock && series.clock->pc_clock_outside)
      session.err << "datalogger-cli: sync: " << series.logger << ": " << collect::kPcClockOutside
                  << '\n';
  };
  const collect::SyncReport report = collect::Sync(link, *opened.archive, parsed->options, hooks);
  progress.Break();
  // Asked before the other outcomes, so that an interrupt decides the exit status even when there
  // are no targets or a series was left incomplete.
  if (InterruptRequested()) return InterruptExitStatus();
  // With no series worked on, all_complete is still true, so without this test an empty search
  // would exit with 0.
  if (report.targets.empty()) {
    session.err << "datalogger-cli: sync: no logger answered the search\n";
    return kFailed;
  }
  return all_complete ? 0 : kFailed;
}

}  // namespace

void AddSyncSubcommands(SubcommandTable& table) {
  table["sync"] = {
      kSyncUsage,
      "collect the records not yet in the archive from the loggers on the bus;\n"
      "                            one JSON line per series",
      Sync,
      {},
      {{"--archive", "A", "the archive: an SQLite file or a postgresql:// URI"},
       AddressOption(),
       {"--all-series", "", "every series the logger lists, not only the newest"},
       {"--retries", "R", "asks of a short or garbled block before giving up (2)"},
       {"--line-delay", "MS",
        "added to every wait and read time-out: a slow line, such as a cellular modem (0)"},
       {"--clock-max-drift", "S",
        "seconds a logger's clock may be off before it is set (0: never set)"}}};
}

}  // namespace cli
