// The script interface: one event of the window model per line, as an
// operator's actions would reach the window; JSON Lines on the output.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/form.h"
#include "cli/cli_services.h"
#include "cli/event_loop.h"

namespace cli {

struct ScriptLine {
  std::string verb;
  std::string name;                 // the control, or the argument of answer/choose
  std::vector<long> numbers;        // INDEX, ITEM 0/1, COL ROW, VALUE, CODE, MS
  std::optional<std::string> text;  // TEXT, PATH
};

struct ScriptError {
  std::string message;
};

// One line of a script. nullopt for a blank line or a comment; the error
// names what is malformed.
std::variant<std::monostate, ScriptLine, ScriptError> ParseScriptLine(std::string_view line);

class ScriptRunner {
 public:
  ScriptRunner(app::TForm1& form, CliServices& services, EventLoop& loop, std::ostream& out);
  // Runs the script to its end, or to an interrupt of the event loop: 0; 2
  // on the first bad line (message on `err`, naming the line), after which
  // nothing runs.
  int Run(std::istream& script, std::ostream& err);
  // Runs one parsed line; an error message when the control is unknown or
  // of the wrong kind.
  std::optional<std::string> Execute(const ScriptLine& line);

 private:
  app::TForm1& form_;
  CliServices& services_;
  EventLoop& loop_;
  std::ostream& out_;
};

}  // namespace cli
