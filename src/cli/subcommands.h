// The operator's jobs as subcommands, each the exchanges of a window's
// button on the started window model's link; those that need no line
// (the archive's, `plot`, `ports`, `collect` with lines of its own) run
// without a window model. Every area adds its own to the table.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <variant>

#include "app/form.h"
#include "archive/archive.h"
#include "cli/cli_services.h"
#include "cli/event_loop.h"
#include "cli/line_parts.h"

namespace cli {

// What a subcommand that needs no line works with: its streams and the
// line's parts (the port names a station file or `ports link` means).
struct PlainSession {
  std::ostream& out;  // results
  std::ostream& err;  // progress and errors
  const LineParts& line;
  bool progress_to_terminal = false;
  // Where a question to the operator is answered; nullptr when nobody is
  // at a terminal to answer it.
  std::istream* terminal = nullptr;
};

// What a subcommand on the line works with: the started window model and
// its loop.
struct Session {
  app::TForm1& form;
  CliServices& services;
  EventLoop& loop;
  std::ostream& out;  // results
  std::ostream& err;  // progress and errors
  bool progress_to_terminal = false;
  // Where a question to the operator is answered; nullptr when nobody is
  // at a terminal to answer it.
  std::istream* terminal = nullptr;
};

// A word a subcommand takes, or one of its options: for `SUB --help`, and
// for the check of its words before the port opens.
struct Word {
  std::string name;   // "read|set" (one of these), "FILE"; "--address", "--yes"
  std::string value;  // what an option takes ("N"); "" for a switch and for words
  std::string help;
  bool optional = false;  // for words
};

// A subcommand's run: the exit status; args are the words after its name.
using LineRun = std::function<int(Session&, const std::vector<std::string>& args)>;
using PlainRun = std::function<int(PlainSession&, const std::vector<std::string>& args)>;

struct Subcommand {
  std::string usage;    // "clock read|set"
  std::string summary;  // one line for --help
  // On the line: run on the started window model, its port open; else
  // without a window model.
  std::variant<LineRun, PlainRun> run;
  std::vector<Word> words;    // in their order
  std::vector<Word> options;  // in any order, anywhere among the words

  bool OpensPort() const { return std::holds_alternative<LineRun>(run); }
};

// The option most subcommands take.
Word AddressOption();

using SubcommandTable = std::map<std::string, Subcommand>;

void AddLoggerSubcommands(SubcommandTable& table);
void AddFlashSubcommands(SubcommandTable& table);
void AddBusSubcommands(SubcommandTable& table);
void AddFirmwareSubcommands(SubcommandTable& table);
// `archive list` and `export`: they read the archive, never the port.
void AddArchiveSubcommands(SubcommandTable& table);
void AddPortsSubcommands(SubcommandTable& table);
// `sync`: the loggers' new records into the archive.
void AddSyncSubcommands(SubcommandTable& table);
void AddCollectSubcommands(SubcommandTable& table);  // `collect`: every station of a file at once
// `status`: every logger's state from the archive.
void AddStatusSubcommands(SubcommandTable& table);

// The archive of --archive, else the default one, opened for reading;
// nullptr after telling why not, with `command` in the message.
std::unique_ptr<archive::Archive> OpenForReading(PlainSession& session, const std::string& command,
                                                 const std::optional<std::string>& given);
// The same opened for writing (created when missing, upgraded when old).
std::unique_ptr<archive::Archive> OpenForWriting(PlainSession& session, const std::string& command,
                                                 const std::optional<std::string>& given);
// `flag add|list|remove`: the operator's flags on a logger's records.
void AddFlagSubcommands(SubcommandTable& table);
// The Qt build draws; a build without Qt says so.
void AddPlotSubcommands(SubcommandTable& table);
void AddServeSubcommands(SubcommandTable& table);  // `serve`: the archive as a web page

// Every subcommand above, by its name.
SubcommandTable AllSubcommands();

}  // namespace cli
