// download: a recorded series from the logger's flash into the measurement
// file, as the window's readout does it: read the logger state, take the
// series, read it into its file in the folder of --output. The window's
// boxes go to standard error.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/form.h"
#include "app/readout_end.h"
#include "cli/subcommand_steps.h"
#include "logger/flash_readout.h"
#include "logger/logger_reads.h"
#include "logger/logger_state.h"
#include "logger/measurement_export.h"
#include "logger/readout_file.h"

namespace cli {
namespace {

struct DownloadOptions {
  std::optional<std::string> address;
  int series = 0;
  bool permittivity = false;
  std::optional<std::string> output;
};

// A series number as the operator types it.
bool IsNumber(const std::string& text, int max) {
  if (text.empty() || text.size() > 3 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return std::stoi(text) <= max;
}

// nullopt after a message on `err` for words it does not take.
std::optional<DownloadOptions> ParseDownload(const std::vector<std::string>& args,
                                             std::ostream& err) {
  DownloadOptions options;
  bool series_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--eps") {
      options.permittivity = true;
    } else if ((word == "--address" || word == "--output") && i + 1 < args.size()) {
      (word == "--address" ? options.address : options.output) = args[++i];
      if (word == "--address" && !IsAddress(*options.address)) {
        err << "datalogger-cli: download: the address must be a number from 0 to 255\n";
        return std::nullopt;
      }
    } else if (!series_given && IsNumber(word, 999)) {
      options.series = std::stoi(word);
      series_given = true;
    } else {
      err << "datalogger-cli: download: unexpected '" << word << "'\n";
      return std::nullopt;
    }
  }
  return options;
}

// The readout's folder `name` by its real path (links and ".." resolved);
// nullopt after telling why it cannot take the file (missing, not a folder,
// not to be entered).
std::optional<std::filesystem::path> OutputFolder(Session& session, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code failed;
  const fs::path folder = fs::canonical(name, failed);
  if (!failed && !fs::is_directory(folder, failed) && !failed)
    failed = std::make_error_code(std::errc::not_a_directory);
  else if (!failed && ::access(folder.c_str(), X_OK) != 0)
    failed = std::error_code(errno, std::generic_category());
  if (failed) {
    session.err << "datalogger-cli: download: cannot work in the folder " << name << ": "
                << failed.message() << '\n';
    return std::nullopt;
  }
  return folder;
}

// The readout's progress on the terminal, when one shows it.
logger::TReadoutHooks ProgressHooks(Session& session, std::size_t expected_blocks) {
  logger::TReadoutHooks hooks;
  hooks.cancel = [&session] { return session.services.StopRequested(); };
  if (!session.progress_to_terminal) return hooks;
  port::Clock& clock = session.loop.Clock();
  hooks.block = [&session, &clock, gauge = app::ReadoutGauge(expected_blocks, clock.MonotonicUs())](
                    logger::TBlockAddress) mutable {
    gauge.Step(clock.MonotonicUs());
    std::string line = "block " + std::to_string(gauge.Value()) + '/' + std::to_string(gauge.Max());
    if (!gauge.Pace().empty()) line += ", " + gauge.Pace();
    session.services.ShowProgress(line);
  };
  return hooks;
}

// Series `n` as the logger's state lists it; nullopt after telling why
// there is none.
std::optional<logger::TRecordedSeries> ListedSeries(Session& session, int n) {
  // The series are those of a state that came whole, never of silence.
  const auto state = ReadTold(session, logger::ReadLoggerState);
  if (!Answered(session, state, "DI") || !Decoded(state)) return std::nullopt;
  const std::vector<logger::TRecordedSeries> listed = logger::WalkSectorTable(state.Value->Sectors);
  if (static_cast<std::size_t>(n) >= listed.size()) {
    session.err << "datalogger-cli: download: the logger lists no series " << n << " (it lists "
                << listed.size() << ")\n";
    return std::nullopt;
  }
  return listed[static_cast<std::size_t>(n)];
}

int Download(Session& session, const std::vector<std::string>& args) {
  const auto options = ParseDownload(args, session.err);
  if (!options) return kUsage;
  std::filesystem::path folder;
  if (options->output) {
    const auto chosen = OutputFolder(session, *options->output);
    if (!chosen) return kFailed;
    folder = *chosen;
  }
  if (options->address && !ApplyAddress(session, *options->address)) return kFailed;

  const auto series = ListedSeries(session, options->series);
  if (!series) return kFailed;

  // No search runs first: the file is named for the window's entry list as
  // it starts.
  logger::TReadoutFile file(
      logger::MeasurementFileName(app::startup::kNoEntry, session.loop.Clock().LocalNow()),
      options->permittivity ? logger::DisplayMode::permittivity : logger::DisplayMode::moisture,
      folder);
  if (const auto blocked = file.Open()) {
    session.services.ShowMessage(app::CannotCreateText(*blocked));
    return kFailed;
  }
  devlink::TDeviceLink& link = session.form.Link();
  const logger::TFileReadout done = logger::ReadIntoFile(
      link, app::SeriesRequest(*series), file, ProgressHooks(session, series->BlockCount));
  session.services.EndProgress();
  logger::TFileEnd end = done.File;
  end.path = (folder / end.path).string();
  for (const std::string& text : app::EndMessages(done, end, link))
    session.services.ShowMessage(text);

  const std::string path = std::filesystem::absolute(end.path).string();
  // Standard output names only a file that holds every record.
  if (end.complete) {
    session.out << path << '\n';
    return 0;
  }
  session.err << "datalogger-cli: download: incomplete file: " << path << '\n';
  return kFailed;
}

}  // namespace

void AddFlashSubcommands(SubcommandTable& table) {
  table["download"] = {
      "download [OPTIONS] [N]",
      "series N (0 newest) into a measurement file, printing its path;\n"
      "                            options: --address A, --eps (permittivity), --output DIR",
      Download,
      {{"N", "", "the series, 0 the newest (the default), as the logger lists them", true}},
      {AddressOption(),
       {"--eps", "", "permittivity instead of moisture in the file"},
       {"--output", "DIR", "the folder of the measurement file (else the current one)"}}};
}

}  // namespace cli
