// A line that nobody answers, end to end: datalogger-cli against a
// datalogger-sim that is stopped (SIGSTOP), so the pseudo-terminal stays
// but no byte comes back. Every subcommand that reads says so and fails.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

using testing_support::CliResult;
using testing_support::CliRun;
using testing_support::SimProcess;

// The simulator stopped for as long as it lives, and going on afterwards so
// that it can end.
struct StoppedSimulator {
  StoppedSimulator() {
    if (simulator.running()) kill(simulator.pid(), SIGSTOP);
  }
  ~StoppedSimulator() {
    if (simulator.running()) kill(simulator.pid(), SIGCONT);
  }
  SimProcess simulator{DATALOGGER_SIM};
};

TEST(SilentLine, ReadingSubcommandsFailAndSayNobodyAnswered) {
  struct Case {
    std::vector<std::string> args;
    const char* err;  // what standard error tells
  };
  StoppedSimulator stopped;
  ASSERT_TRUE(stopped.simulator.running());
  const std::string port = stopped.simulator.slave_path();
  const std::string no_answer = "No answer from address 254 on " + port;
  const testing_support::TempDir folder;
  const Case cases[] = {
      {{"clock", "set"}, no_answer.c_str()},
      {{"clock", "read"}, no_answer.c_str()},
      {{"state"}, no_answer.c_str()},
      {{"search"}, "no device answered the search"},
      // Not "the logger lists no series 0": it said nothing at all.
      {{"download", "--output", folder.path().string()},
       "no answer from the logger (0 of 212 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    CliRun run;
    run.args = {"--port", port};
    run.args.insert(run.args.end(), c.args.begin(), c.args.end());
    const CliResult result = testing_support::RunCli(DATALOGGER_CLI, run, 120);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
}

}  // namespace
