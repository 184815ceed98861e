// What every subcommand does around its exchanges: its arguments, the
// device address, the window's boxes of their outcomes, and telling whether
// a request reached the port.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/outcome_text.h"
#include "cli/subcommands.h"
#include "link/command_table.h"
#include "link/timed_read.h"
#include "probe/probe_read.h"

namespace cli {

inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// The optional "--address N", the switches among `switches`, and the words
// that remain; any other option makes it not ok.
struct Arguments {
  std::vector<std::string> words;
  std::string address;
  std::set<std::string, std::less<>> switches;
  bool ok = true;
  bool Has(std::string_view name) const { return switches.contains(name); }
};
Arguments ParseArguments(const std::vector<std::string>& args,
                         std::initializer_list<std::string_view> switches = {});

// A device address as the operator types it: 0 to 255, digits only.
bool IsAddress(const std::string& text);

// Makes `address` (when given) the link's current device address; false
// after telling why not.
bool ApplyAddress(Session& session, const std::string& address);

// Shows on standard error the box the window shows for `outcome` at the
// current address, if it shows one.
void Tell(Session& session, devlink::Outcome outcome);

// The probe record read as the window's button reads it: the box of its
// outcome told, the read returned.
probe::TProbeRead ReadProbeTold(Session& session);

// A file given to a subcommand as the window's file dialog gives it back:
// its absolute path (the messages about the file name it so).
std::string ChosenPath(const std::string& file);

// After a plain send: false, with a note, unless `expected` bytes went out.
bool Sent(Session& session, std::size_t expected);

// "usage: datalogger-cli [--port PORT] USAGE" on `err`; kUsage.
int Usage(std::ostream& err, const std::string& usage);
int Usage(Session& session, const std::string& usage);

// After the timed read of `letters`: false, with a note, when its reply did
// not come at all, came short or the line went (its box told already).
template <typename T>
bool Answered(Session& session, const devlink::TReadResult<T>& read, std::string_view letters) {
  if (read.Status != devlink::Outcome::no_answer && read.Status != devlink::Outcome::short_reply &&
      read.Status != devlink::Outcome::line_gone)
    return true;
  session.err << "datalogger-cli: " << app::TextOf(read.Status).sentence << " ("
              << read.Counts.Received << " of " << devlink::Command(letters).reply_length
              << " bytes)\n";
  return false;
}

// The timed read of a record as the window's button does it: the box of
// its outcome told, the result returned.
template <typename Read>
auto ReadTold(Session& session, Read read) {
  auto result = read(session.form.Link());
  Tell(session, result.Status);
  return result;
}

// The reply came whole and decoded; a bad digit has shown its box already.
template <typename T>
bool Decoded(const devlink::TReadResult<T>& read) {
  return read.Status == devlink::Outcome::ok;
}

// A line of `datalogger-cli --help`: a command's usage and what it does
// (continued lines after '\n').
struct HelpRow {
  std::string usage;
  std::string summary;
};
// The commands of the top-level help in the order of their names, the texts
// in one column.
std::string CommandsHelp(std::vector<HelpRow> rows);

// True when the words ask for the subcommand's help (--help or -h).
bool AsksForHelp(const std::vector<std::string>& args);
// `datalogger-cli NAME --help`: its usage, its words and its options.
std::string SubcommandHelp(const std::string& name, const Subcommand& command);
// What is wrong with `args` for `command`, as one line ("unknown option
// '--force'", "missing argument FILE", "--address takes a device address
// from 0 to 255, not '300'"); nullopt when nothing is.
std::optional<std::string> WordsError(const Subcommand& command,
                                      const std::vector<std::string>& args);

}  // namespace cli
