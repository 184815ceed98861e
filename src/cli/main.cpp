// datalogger-cli: the window model without a display. `script` drives it
// event by event; the subcommands are the operator's jobs.
#include <unistd.h>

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

void PrintUsage(std::ostream& os, const cli::SubcommandTable& table) {
  os << "usage: datalogger-cli [--port DEVICE] COMMAND [ARGS]\n\n"
        "  --port DEVICE   the serial device to open in place of the port com5\n"
        "                  (/dev/ttyUSB0, or a pseudo-terminal of datalogger-sim)\n\n"
        "commands:\n"
        "  script [FILE|-]           run a script of window events (JSON Lines out)\n";
  for (const auto& [name, command] : table) {
    std::string left = "  " + command.usage;
    if (left.size() < 28) left.resize(28, ' ');
    os << left << command.summary << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  cli::SubcommandTable table;
  cli::AddLoggerSubcommands(table);
  cli::AddFlashSubcommands(table);
  cli::AddBusSubcommands(table);
  cli::AddFirmwareSubcommands(table);
  cli::AddPlotSubcommands(table);

  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::string> device;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      PrintUsage(std::cout, table);
      return 0;
    }
    if (args[i] == "--port" && i + 1 < args.size()) {
      device = args[++i];
      continue;
    }
    break;
  }
  if (i >= args.size()) {
    PrintUsage(std::cerr, table);
    return 2;
  }
  const std::string command = args[i];
  const std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());
  if (command != "script" && table.find(command) == table.end()) {
    std::cerr << "datalogger-cli: unknown command '" << command << "'\n";
    PrintUsage(std::cerr, table);
    return 2;
  }

  std::ifstream file;
  if (command == "script" && !rest.empty() && rest[0] != "-") {
    file.open(rest[0]);
    if (!file) {
      std::cerr << "datalogger-cli: cannot open the script " << rest[0] << '\n';
      return 2;
    }
  }

  port::SystemClock clock;
  // Subcommands print their own results; the boxes go to standard error.
  cli::CliServices services(command == "script" ? &std::cout : &std::cerr);
  app::FormOptions options;
  options.startup_device = device;
  app::TForm1 form(services, clock, std::make_unique<port::PosixSerialPort>(), options);
  const bool opens_port = command == "script" || table.at(command).opens_port;
  if (opens_port) form.Create();
  cli::EventLoop loop(form, clock);

  int status = 0;
  if (command == "script") {
    cli::ScriptRunner runner(form, services, loop, std::cout);
    status = runner.Run(file.is_open() ? static_cast<std::istream&>(file) : std::cin, std::cerr);
  } else {
    cli::Session session{form, services, loop, std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
    status = table.at(command).run(session, rest);
  }
  if (opens_port) form.Destroy();
  return status;
}
