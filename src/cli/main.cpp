// datalogger-cli: the window model without a display. `script` drives it
// event by event; the subcommands are the operator's jobs.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/interrupt.h"
#include "cli/line_parts.h"
#include "cli/script_runner.h"
#include "cli/subcommand_run.h"
#include "cli/subcommand_steps.h"
#include "cli/subcommands.h"
#include "port/clock.h"
#include "port/write_error.h"

namespace {

// Usage errors of the command line end with the status of a bad script line.
constexpr int kUsageError = 2;

std::string CommandList(const cli::SubcommandTable& table) {
  std::vector<cli::HelpRow> rows{
      {"script [FILE|-]", "run a script of window events (JSON Lines out)"}};
  for (const auto& [name, command] : table) rows.push_back({command.usage, command.summary});
  return cli::CommandsHelp(std::move(rows));
}

// A word the command line does not take, as one line.
std::string NotTaken(const std::string& word) {
  return (word.starts_with('-') ? "unknown option '" : "unexpected argument '") + word + "'";
}

}  // namespace

int main(int argc, char** argv) {
  port::IgnoreFileSizeSignal();
  const cli::SubcommandTable table = cli::AllSubcommands();

  CLI::App app{"The data logger's window without a display.", "datalogger-cli"};
  std::optional<std::string> device;
  app.add_option("--port", device,
                 "the port to open in place of com5: a name (com5, COM3; see the\n"
                 "ports folder) or a device path (/dev/ttyUSB0, the pseudo-terminal\n"
                 "of datalogger-sim)")
      ->type_name("PORT");
  app.set_version_flag("--version", "datalogger-cli " DATALOGGER_VERSION);
  app.require_subcommand(1);
  // Words it does not know are told below, one line each.
  app.allow_extras();
  app.footer(CommandList(table));

  std::string script_path = "-";
  // The command list of the help is the footer, with each command's words.
  CLI::App* script = app.add_subcommand("script", "run a script of window events")->group("");
  script->add_option("FILE", script_path, "the script; - or nothing for standard input");
  script->footer("");
  // Each subcommand reads its own words, its --help included.
  for (const auto& [name, command] : table) {
    CLI::App* sub = app.add_subcommand(name, command.summary)->prefix_command()->allow_extras();
    sub->group("");
    sub->set_help_flag();
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version.
    if (error.get_exit_code() == 0) return app.exit(error);
    // Anything else: one line that names what is wrong.
    std::cerr << "datalogger-cli: ";
    const std::vector<std::string> left = app.remaining();
    if (app.get_subcommands().empty() && !left.empty()) {
      std::cerr << (left.front().starts_with('-') ? "unknown option '" : "unknown command '")
                << left.front() << "' (datalogger-cli --help lists them)\n";
    } else if (app.get_subcommands().empty() && dynamic_cast<const CLI::RequiredError*>(&error)) {
      std::cerr << "a command is needed (datalogger-cli --help lists them)\n";
    } else {
      std::cerr << error.what() << '\n';
    }
    return kUsageError;
  }
  if (const std::vector<std::string> left = app.remaining(); !left.empty()) {
    std::cerr << "datalogger-cli: " << NotTaken(left.front())
              << " (datalogger-cli --help lists them)\n";
    return kUsageError;
  }
  const CLI::App* chosen = app.get_subcommands().front();
  const std::string command = chosen->get_name();
  if (chosen == script && !script->remaining().empty()) {
    std::cerr << "datalogger-cli script: " << NotTaken(script->remaining().front()) << '\n';
    return kUsageError;
  }
  if (chosen != script) {
    // Help and wrong words are told before the port opens.
    const cli::Subcommand& subcommand = table.at(command);
    if (cli::AsksForHelp(chosen->remaining())) {
      std::cout << cli::SubcommandHelp(command, subcommand);
      return 0;
    }
    if (const auto error = cli::WordsError(subcommand, chosen->remaining())) {
      std::cerr << "datalogger-cli " << command << ": " << *error << '\n';
      return kUsageError;
    }
  }

  std::ifstream file;
  if (chosen == script && script_path != "-") {
    file.open(script_path);
    if (!file) {
      std::cerr << "datalogger-cli: cannot open the script " << script_path << '\n';
      return kUsageError;
    }
  }

  // SIGINT and SIGTERM end the program through its normal end, which closes
  // the port; a readout stops after its current block.
  cli::InstallInterruptHandlers();
  port::SystemClock clock;
  const cli::LineParts line = cli::LinePartsOf(device);
  int status = 0;
  if (chosen == script) {
    // The boxes are JSON lines among the output; the port menu's found
    // ports are there for scripts to click.
    cli::StartedWindow window(line, clock, &std::cout, true);
    cli::ScriptRunner runner(window.form, window.services, window.loop, std::cout);
    status = runner.Run(file.is_open() ? static_cast<std::istream&>(file) : std::cin, std::cerr);
  } else {
    // Subcommands print their own results; the boxes go to standard error.
    cli::PlainSession session{std::cout, std::cerr, line, isatty(STDERR_FILENO) == 1};
    if (isatty(STDIN_FILENO) == 1) session.terminal = &std::cin;
    status = cli::RunSubcommand(table.at(command), chosen->remaining(), session, [&] {
      return std::make_unique<cli::StartedWindow>(line, clock, &std::cerr);
    });
  }
  return cli::InterruptRequested() ? cli::InterruptExitStatus() : status;
}
