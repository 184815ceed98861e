// Interrupts, end to end against datalogger-sim over a real
// pseudo-terminal: SIGINT or SIGTERM stops `download` after the current
// block, keeps the whole rows in STEM_incomplete.txt and ends with 130 or
// 143; SIGKILL leaves the working file NAME.part alone. Whenever an
// interrupt comes, the program ends through its normal end, which closes
// the port: another user's program can open it next.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/sim_flash.h"
#include "support/e2e.h"
#include "support/measurement_file_model.h"
#include "support/readout_stop.h"

namespace {

using testing_support::CliResult;
using testing_support::CliRun;
using testing_support::SimProcess;
using testing_support::TempDir;

std::size_t BlockRequests(const SimProcess& simulator) {
  std::size_t n = 0;
  for (const auto& frame : simulator.Frames()) n += frame.command == "RR" && !frame.payload.empty();
  return n;
}

struct Stopped {
  CliResult result;
  std::vector<std::string> files;  // what the output folder holds
  std::string incomplete;          // the bytes of the incomplete file it names
};

// `download` of the demo's newest series at the line's speed, sent
// `signal_number` once `blocks` blocks were asked for.
Stopped DownloadUntil(const SimProcess& simulator, int signal_number, std::size_t blocks) {
  TempDir folder;
  CliRun run;
  run.args = {"--port", simulator.slave_path(), "download", "--output", folder.path().string()};
  Stopped stopped;
  stopped.result = testing_support::RunCli(DATALOGGER_CLI, run, 60, [&](pid_t pid) {
    EXPECT_TRUE(testing_support::WaitUntil([&] { return BlockRequests(simulator) >= blocks; }));
    kill(pid, signal_number);
  });
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    stopped.files.push_back(entry.path().filename().string());
  const std::string path = testing_support::IncompleteFilePath(stopped.result.err);
  if (!path.empty()) stopped.incomplete = testing_support::FileContents(path);
  return stopped;
}

// The block before which the message says the readout stopped, counted
// from the series' start (sector 0); -1 without such a message.
long StoppedBefore(const std::string& err) {
  const std::size_t at = err.find("readout stopped before sector ");
  if (at == std::string::npos) return -1;
  int sector = 0;
  int block = 0;
  if (std::sscanf(err.c_str() + at, "readout stopped before sector %d, block %d", &sector,
                  &block) != 2)
    return -1;
  return sector * 256L + block;
}

struct SignalCase {
  const char* name;
  int signal_number;
  int status;
};

TEST(ReadoutInterrupt, SigintOrSigtermStopsTheDownloadAndKeepsTheWholeRowsBefore) {
  const sim::SimSeries series = sim::FiveQuantitySeries(0);
  for (const SignalCase& c :
       {SignalCase{"SIGINT", SIGINT, 130}, SignalCase{"SIGTERM", SIGTERM, 143}}) {
    SCOPED_TRACE(c.name);
    SimProcess simulator(DATALOGGER_SIM, {"--pace"});
    ASSERT_TRUE(simulator.running());
    const Stopped stopped = DownloadUntil(simulator, c.signal_number, 12);
    EXPECT_EQ(stopped.result.status, c.status) << stopped.result.err;
    EXPECT_TRUE(stopped.result.out.empty()) << stopped.result.out;
    const long before = StoppedBefore(stopped.result.err);
    ASSERT_GE(before, 12) << stopped.result.err;
    // Stopped after the block under way: no block was asked for after it.
    EXPECT_EQ(BlockRequests(simulator), static_cast<std::size_t>(before));
    ASSERT_EQ(stopped.files.size(), 1u);
    EXPECT_TRUE(stopped.files[0].ends_with("_incomplete.txt")) << stopped.files[0];
    const sim::SimSeries read =
        testing_support::SeriesBeforeBlock(series, static_cast<std::size_t>(before));
    EXPECT_EQ(stopped.incomplete, testing_support::ExpectedMeasurementFile(
                                      series.masks, {&read}, logger::DisplayMode::moisture));
  }
}

TEST(ReadoutInterrupt, SigkillLeavesTheWorkingFileAloneNeverAFileUnderTheCompleteName) {
  SimProcess simulator(DATALOGGER_SIM, {"--pace"});
  ASSERT_TRUE(simulator.running());
  const Stopped stopped = DownloadUntil(simulator, SIGKILL, 12);
  EXPECT_EQ(stopped.result.status, -1);
  ASSERT_EQ(stopped.files.size(), 1u);
  EXPECT_TRUE(stopped.files[0].ends_with(".txt.part")) << stopped.files[0];
}

struct ReleaseCase {
  const char* name;
  std::string command;  // "script" (in a wait) or "download" (mid-readout)
  int signal_number;
  int status;
};

// The test of another user's open needs root (to become nobody): the
// exclusive mark keeps out every user but root.
TEST(ReadoutInterrupt, AnInterruptClosesThePortSoAnotherUserCanOpenIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to open the port as the user nobody";
  const ReleaseCase cases[] = {
      {"script in a wait, SIGTERM", "script", SIGTERM, 143},
      {"script in a wait, SIGINT", "script", SIGINT, 130},
      {"download mid-readout, SIGTERM", "download", SIGTERM, 143},
      // Killed outright, the program closes nothing itself: the line is
      // free once the system has closed its descriptor, as a serial
      // port's is.
      {"download mid-readout, SIGKILL", "download", SIGKILL, -1},
  };
  for (const ReleaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimProcess simulator(DATALOGGER_SIM, {"--pace"});
    ASSERT_TRUE(simulator.running());
    const std::string slave = simulator.slave_path();
    // Every user may open the terminal, so only the exclusive mark decides.
    ASSERT_EQ(chmod(slave.c_str(), 0666), 0);
    ASSERT_EQ(testing_support::OpenAsNobody(slave), std::nullopt);
    TempDir folder;
    CliRun run;
    run.args = {"--port", slave, c.command};
    if (c.command == "script") {
      run.args.push_back("-");
      run.input = "wait 60000\n";
    } else {
      run.args.insert(run.args.end(), {"--output", folder.path().string()});
    }
    const CliResult result = testing_support::RunCli(DATALOGGER_CLI, run, 60, [&](pid_t pid) {
      EXPECT_TRUE(
          testing_support::WaitUntil([&] { return testing_support::HoldsOpen(pid, slave); }));
      if (c.command == "download") {
        EXPECT_TRUE(testing_support::WaitUntil([&] { return BlockRequests(simulator) >= 3; }));
      }
      // While the program holds it, the port is its alone (marked so a
      // moment after it opens it).
      EXPECT_TRUE(testing_support::WaitUntil([&] {
        return testing_support::OpenAsNobody(slave) == std::string("Device or resource busy");
      })) << testing_support::OpenAsNobody(slave).value_or("opened");
      kill(pid, c.signal_number);
    });
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.signal_number == SIGKILL) {
      // The simulator frees its terminal once it has seen the close.
      EXPECT_TRUE(testing_support::WaitUntil(
          [&] { return testing_support::OpenAsNobody(slave) == std::nullopt; }));
    }
    EXPECT_EQ(testing_support::OpenAsNobody(slave), std::nullopt);
  }
}

}  // namespace
