// datalogger-cli: the window model without a display. `script` drives it
// event by event; the subcommands are the operator's jobs.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form.h"
#include "cli/cli_services.h"
#include "cli/event_loop.h"
#include "cli/script_runner.h"
#include "cli/subcommands.h"
#include "port/clock.h"
#include "port/serial_port_posix.h"

namespace {

// Usage errors of the command line end with the status of a bad script line.
constexpr int kUsageError = 2;

std::string CommandList(const cli::SubcommandTable& table) {
  std::string list = "Commands:\n  script [FILE|-]             run a script of window events (JSON Lines out)\n";
  for (const auto& [name, command] : table) {
    std::string left = "  " + command.usage;
    if (left.size() < 30) left.resize(30, ' ');
    list += left + command.summary + '\n';
  }
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  cli::SubcommandTable table;
  cli::AddLoggerSubcommands(table);
  cli::AddFlashSubcommands(table);
  cli::AddBusSubcommands(table);
  cli::AddFirmwareSubcommands(table);
  cli::AddSyncSubcommands(table);
  cli::AddPlotSubcommands(table);

  CLI::App app{"The data logger's window without a display.", "datalogger-cli"};
  std::optional<std::string> device;
  app.add_option("--port", device,
                 "the serial device to open in place of the port com5\n"
                 "(/dev/ttyUSB0, or the pseudo-terminal of datalogger-sim)")
      ->type_name("DEVICE");
  app.set_version_flag("--version", "datalogger-cli 1.1");
  app.require_subcommand(1);
  app.footer(CommandList(table));

  std::string script_path = "-";
  // The command list of the help is the footer, with each command's words.
  CLI::App* script = app.add_subcommand("script", "run a script of window events")->group("");
  script->add_option("FILE", script_path, "the script; - or nothing for standard input");
  // Each subcommand reads its own words.
  for (const auto& [name, command] : table)
    app.add_subcommand(name, command.summary)->prefix_command()->allow_extras()->group("");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (!app.remaining().empty() && app.get_subcommands().empty()) {
      std::cerr << "datalogger-cli: unknown command '" << app.remaining().front() << "'\n"
                << "Run with --help for more information.\n";
      return kUsageError;
    }
    const int status = app.exit(error);
    return status == 0 ? 0 : kUsageError;
  }
  const CLI::App* chosen = app.get_subcommands().front();
  const std::string command = chosen->get_name();

  std::ifstream file;
  if (chosen == script && script_path != "-") {
    file.open(script_path);
    if (!file) {
      std::cerr << "datalogger-cli: cannot open the script " << script_path << '\n';
      return kUsageError;
    }
  }

  port::SystemClock clock;
  // Subcommands print their own results; the boxes go to standard error.
  cli::CliServices services(chosen == script ? &std::cout : &std::cerr);
  app::FormOptions options;
  options.startup_device = device;
  app::TForm1 form(services, clock, std::make_unique<port::PosixSerialPort>(), options);
  const bool opens_port = command == "script" || table.at(command).opens_port;
  if (opens_port) form.Create();
  cli::EventLoop loop(form, clock);

  int status = 0;
  if (chosen == script) {
    cli::ScriptRunner runner(form, services, loop, std::cout);
    status = runner.Run(file.is_open() ? static_cast<std::istream&>(file) : std::cin, std::cerr);
  } else {
    cli::Session session{form, services, loop, std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
    if (isatty(STDIN_FILENO) == 1) session.terminal = &std::cin;
    status = table.at(command).run(session, chosen->remaining());
  }
  if (opens_port) form.Destroy();
  return status;
}
