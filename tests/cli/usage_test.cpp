// The conventions every subcommand keeps, on the program itself: a usage
// error exits 2 with one line that names it, before any port is opened;
// SUB --help lists that subcommand's own words and options.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using testing_support::CliResult;
using testing_support::FirstLine;
using testing_support::RunCli;

struct UsageCase {
  std::vector<std::string> args;  // after --port (a port that does not exist)
  std::string line;               // the one line on standard error
};

TEST(Usage, EveryUsageErrorExitsTwoWithOneLineThatNamesIt) {
  const UsageCase cases[] = {
      {{"state", "--address", "300"},
       "datalogger-cli state: --address takes a device address from 0 to 255, not '300'"},
      {{"clock", "read", "--address", "x"},
       "datalogger-cli clock: --address takes a device address from 0 to 255, not 'x'"},
      {{"config", "--address"}, "datalogger-cli config: --address needs a value (N)"},
      {{"start", "--verbose"}, "datalogger-cli start: unknown option '--verbose'"},
      {{"search", "--address", "5"}, "datalogger-cli search: unknown option '--address'"},
      {{"modbus-address", "7", "--force"},
       "datalogger-cli modbus-address: unknown option '--force'"},
      {{"download", "--output"}, "datalogger-cli download: --output needs a value (DIR)"},
      {{"clock"}, "datalogger-cli clock: missing argument read|set"},
      {{"clock", "now"}, "datalogger-cli clock: unexpected argument 'now' (read|set)"},
      {{"modbus-address"}, "datalogger-cli modbus-address: missing argument NEW"},
      {{"firmware"}, "datalogger-cli firmware: missing argument flash|version"},
      {{"probe-config", "save"}, "datalogger-cli probe-config: missing argument FILE"},
      {{"stop", "now"}, "datalogger-cli stop: unexpected argument 'now'"},
      {{"plot", "m.txt", "--png"}, "datalogger-cli plot: --png needs a value (OUT)"},
      {{"export", "1", "--format", "xml"},
       "datalogger-cli export: unknown format 'xml' (measurement, csv, netcdf or ismn)"},
      {{"export", "1", "--from", "2006-13-01T00:00:00"},
       "datalogger-cli export: --from takes a time such as 2006-03-18T12:00:00, not "
       "'2006-13-01T00:00:00'"},
      {{"status", "--max-age", "1w"},
       "datalogger-cli status: --max-age takes a number with s, m, h or d (such as 6h), not "
       "'1w'"},
      {{"status", "--format", "xml"},
       "datalogger-cli status: unknown format 'xml' (json or prometheus)"},
      {{"sync-everything"},
       "datalogger-cli: unknown command 'sync-everything' (datalogger-cli --help lists them)"},
      {{"--verbose", "state"},
       "datalogger-cli: unknown option '--verbose' (datalogger-cli --help lists them)"},
      {{}, "datalogger-cli: a command is needed (datalogger-cli --help lists them)"},
      {{"script", "--verbose"}, "datalogger-cli script: unknown option '--verbose'"},
      {{"script", "a.txt", "b.txt"}, "datalogger-cli script: unexpected argument 'b.txt'"},
  };
  for (const UsageCase& c : cases) {
    std::vector<std::string> args{"--port", "/nonexistent/tty"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.line);
    const CliResult result = RunCli(DATALOGGER_CLI, {args, "", {}});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.line + "\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST(Usage, EachSubcommandsHelpListsItsOwnWordsAndOptions) {
  struct HelpCase {
    std::string command;
    std::vector<std::string> lists;  // words and options its help names
  };
  const HelpCase cases[] = {
      {"state", {"--address N"}},
      {"clock", {"read|set", "--address N"}},
      {"download", {"[N]", "--eps", "--output DIR", "--address N"}},
      {"modbus-address", {"NEW", "--yes"}},
      {"firmware", {"flash|version", "[FILE]"}},
      {"probe-config", {"save|load", "FILE"}},
      {"plot", {"FILE", "--png OUT", "--width W", "--height H"}},
      {"search", {"-h, --help"}},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.command);
    for (const std::string help : {"--help", "-h"}) {
      const CliResult result =
          RunCli(DATALOGGER_CLI, {{"--port", "/nonexistent/tty", c.command, help}, "", {}});
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");  // the port is not opened for it
      EXPECT_EQ(FirstLine(result.out).rfind("usage: datalogger-cli [--port PORT] " + c.command, 0),
                0u)
          << result.out;
      for (const std::string& word : c.lists)
        EXPECT_NE(result.out.find("  " + word), std::string::npos) << word << " in\n" << result.out;
      // Its own help, not the list of every command again.
      for (const char* other : {"Commands:", "sensors", "script"})
        EXPECT_EQ(result.out.find(other), std::string::npos) << other << " in\n" << result.out;
    }
  }
}

// The command list of the top-level help: every command once, in the order
// of their names, each text starting in the same column, never run into its
// usage (a usage too wide stands on its own line, its text below).
TEST(Usage, TopLevelHelpListsTheCommandsInOrderWithTheirTextsInOneColumn) {
  const CliResult result = RunCli(DATALOGGER_CLI, {{"--help"}, "", {}});
  ASSERT_EQ(result.status, 0);
  const std::size_t list = result.out.find("Commands:\n");
  ASSERT_NE(list, std::string::npos) << result.out;
  std::istringstream lines(result.out.substr(list + 10));
  constexpr std::size_t kColumn = 30;
  const std::string indent(kColumn, ' ');
  std::vector<std::string> names;
  bool text_due = false;  // the last usage stood alone
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    SCOPED_TRACE(line);
    if (line.rfind(indent, 0) == 0) {
      EXPECT_NE(line[kColumn], ' ');  // a text, in the column
      text_due = false;
      continue;
    }
    ASSERT_FALSE(text_due);
    ASSERT_EQ(line.rfind("  ", 0), 0u);
    names.push_back(line.substr(2, line.find(' ', 2) - 2));
    // Usages hold single spaces: two before the column start its text.
    text_due = line.size() <= kColumn || line.substr(kColumn - 2, 2) != "  ";
    if (!text_due) {
      EXPECT_NE(line[kColumn], ' ');
    }
  }
  EXPECT_FALSE(text_due);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const char* name : {"script", "collect", "sync", "download", "archive"})
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
}

}  // namespace
