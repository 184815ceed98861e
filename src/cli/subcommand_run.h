// How a subcommand runs: one on the line on the window model, started as
// the window starts it (FormCreate opens the port) and ended as it ends
// (FormDestroy); any other on its streams alone, without a window model.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/form.h"
#include "cli/cli_services.h"
#include "cli/event_loop.h"
#include "cli/line_parts.h"
#include "cli/subcommands.h"
#include "port/clock.h"

namespace cli {

// The window model on the line of `parts`, started; its boxes go to
// `boxes`. `find_ports`: the port menu lists the machine's ports first,
// for a script to click them.
class StartedWindow {
 public:
  StartedWindow(const LineParts& parts, port::Clock& clock, std::ostream* boxes,
                bool find_ports = false);
  ~StartedWindow();
  StartedWindow(const StartedWindow&) = delete;
  StartedWindow& operator=(const StartedWindow&) = delete;

  CliServices services;
  app::TForm1 form;
  EventLoop loop;
};

using WindowMaker = std::function<std::unique_ptr<StartedWindow>()>;

// Runs `command` with its words `args` (checked already): on the window
// model that `window` makes when the command is on the line, else on
// `session` alone, and `window` is never called.
int RunSubcommand(const Subcommand& command, const std::vector<std::string>& args,
                  PlainSession& session, const WindowMaker& window);

}  // namespace cli
