// download: a recorded series from the logger's flash into the measurement
// file, as the operator does it: read the logger state, pick the series,
// press read_flash; the file goes to the folder of --output.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/form.h"
#include "cli/subcommand_steps.h"
#include "logger/flash_readout.h"
#include "logger/logger_state.h"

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

// Makes `name` the readout's folder, by its real path (links and ".."
// resolved); false after telling why it cannot take the file (missing, not
// a folder, not to be entered).
bool UseOutputFolder(Session& session, const std::string& name) {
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
    return false;
  }
  session.form.SetReadoutFolder(folder);
  return true;
}

int Download(Session& session, const std::vector<std::string>& args) {
  const auto options = ParseDownload(args, session.err);
  if (!options) return kUsage;
  app::TForm1& form = session.form;
  if (options->output && !UseOutputFolder(session, *options->output)) return kFailed;
  if (options->address && !ApplyAddress(session, *options->address)) return kFailed;
  if (options->permittivity != (form.switch_mois_eps.Tag == 1)) form.switch_mois_eps.Click();
  session.loop.Track();

  form.read_info.Click();
  session.loop.Track();
  // The series are those of a state that came whole, never of silence.
  const auto& state = form.LastLoggerStateRead();
  if (!Answered(session, state, "DI") || !Decoded(state)) return kFailed;
  const std::size_t listed = logger::WalkSectorTable(state->Value->Sectors).size();
  if (static_cast<std::size_t>(options->series) >= listed) {
    session.err << "datalogger-cli: download: the logger lists no series " << options->series
                << " (it lists " << listed << ")\n";
    return kFailed;
  }
  form.memory.Pick(options->series);
  session.loop.Track();

  if (session.progress_to_terminal) {
    form.OnProgress = [&session](const std::string& event, long value, long max,
                                 const std::string& pace) {
      std::string line = event + ' ' + std::to_string(value) + '/' + std::to_string(max);
      if (!pace.empty()) line += ", " + pace;
      session.services.ShowProgress(line);
    };
  }
  form.read_flash.Click();
  session.loop.Track();
  form.OnProgress = nullptr;
  session.services.EndProgress();

  const std::string& file = form.LastMeasurementFile();
  if (file.empty()) return kFailed;
  const std::string path = std::filesystem::absolute(file).string();
  // Standard output names only a file that holds every record.
  if (form.LastMeasurementFileComplete()) {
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
      true,
      {{"N", "", "the series, 0 the newest (the default), as the logger lists them", true}},
      {AddressOption(),
       {"--eps", "", "permittivity instead of moisture in the file"},
       {"--output", "DIR", "the folder of the measurement file (else the current one)"}}};
}

}  // namespace cli
