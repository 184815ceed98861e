// download: a recorded series from the logger's flash into the measurement
// file, as the operator does it: read the logger state, pick the series,
// press read_flash.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/form.h"
#include "cli/subcommand_steps.h"
#include "logger/flash_readout.h"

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

int Download(Session& session, const std::vector<std::string>& args) {
  const auto options = ParseDownload(args, session.err);
  if (!options) return kUsage;
  app::TForm1& form = session.form;
  if (options->output) {
    // The file lands in the current folder, as after the window's dialogs.
    std::error_code failed;
    std::filesystem::current_path(*options->output, failed);
    if (failed) {
      session.err << "datalogger-cli: download: cannot work in the folder " << *options->output
                  << ": " << failed.message() << '\n';
      return kFailed;
    }
  }
  if (options->address && !ApplyAddress(session, *options->address)) return kFailed;
  if (options->permittivity != (form.switch_mois_eps.Tag == 1)) form.switch_mois_eps.Click();
  session.loop.Track();

  form.read_info.Click();
  session.loop.Track();
  // The series are those of a state that came whole, never of silence.
  const auto& state = form.LastLoggerStateRead();
  if (!Answered(session, state, "DI") || !Decoded(state)) return kFailed;
  if (static_cast<std::size_t>(options->series) >= form.memory.Items.size()) {
    session.err << "datalogger-cli: download: the logger lists no series " << options->series
                << " (it lists " << form.memory.Items.size() << ")\n";
    return kFailed;
  }
  form.memory.Pick(options->series);
  session.loop.Track();

  if (session.progress_to_terminal) {
    form.OnProgress = [&session, &form](const std::string& event, long value, long max) {
      std::string line = event + ' ' + std::to_string(value) + '/' + std::to_string(max);
      if (!form.ReadRate.Caption.empty()) line += ", " + form.ReadRate.Caption;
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
