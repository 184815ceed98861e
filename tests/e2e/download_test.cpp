// datalogger-cli download against datalogger-sim over a real
// pseudo-terminal: the demo logger's newest series, five quantities over
// two sectors, into the measurement file, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "sim/sim_flash.h"
#include "support/e2e.h"
#include "support/measurement_file_model.h"

namespace {

using testing_support::Args;
using testing_support::CliResult;
using testing_support::CliRun;
using testing_support::FirstLine;
using testing_support::RunCli;
using testing_support::SimProcess;
using testing_support::TempDir;

TEST(Download, TheNewestSeriesOfTheDemoLoggerByteForByteInBothModes) {
  SimProcess simulator(DATALOGGER_SIM);
  ASSERT_TRUE(simulator.running());
  // The expected bytes are modelled from this series, not from simulator output, so one copy
  // serves both passes.
  const sim::SimSeries series = sim::FiveQuantitySeries(0);
  for (logger::DisplayMode mode :
       {logger::DisplayMode::moisture, logger::DisplayMode::permittivity}) {
    const bool eps = mode == logger::DisplayMode::permittivity;
    SCOPED_TRACE(eps ? "permittivity" : "moisture");
    // A fresh folder for each pass, or the first mode's file could spoil the count of one below.
    TempDir folder;
    std::vector<std::string> args = {"--port",   simulator.slave_path(), "download", "0",
                                     "--output", folder.path().string()};
    // Without this flag the download is in moisture mode, so only the permittivity pass adds it.
    if (eps) args.push_back("--eps");
    const CliResult result = RunCli(DATALOGGER_CLI, Args(args));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("read successful"), std::string::npos) << result.err;
    const std::filesystem::path file = FirstLine(result.out);
    EXPECT_EQ(file.parent_path(), folder.path());
    EXPECT_TRUE(file.filename().string().starts_with("empty_")) << file;
    // The file alone, under its name: no working file left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(testing_support::FileContents(file.string()),
              testing_support::ExpectedMeasurementFile(series.masks, {&series}, mode));
  }
}

TEST(Download, ALoggerThatVanishesMidReadoutEndsItWithReadErrorAndKeepsTheRows) {
  SimProcess simulator(DATALOGGER_SIM, {"--pace"});
  ASSERT_TRUE(simulator.running());
  TempDir folder;
  CliResult result;
  // RunCli returns only when the program has ended, so it runs on a thread while this one watches
  // the simulator. The thread writes `result`, which must not be read before the join.
  std::thread cli([&] {
    result = RunCli(DATALOGGER_CLI, Args({"--port", simulator.slave_path(), "download", "--output",
                                          folder.path().string()}));
  });
  // At the line's speed a block takes about 0.1 s: vanish some 20 blocks in.
  auto block_requests = [&] {
    std::size_t n = 0;
    // Adds 1 for a match and 0 otherwise. RR frames with an empty payload count too, so the 20
    // waited for is a rough number of blocks.
    for (const auto& frame : simulator.Frames()) n += frame.command == "RR";
    return n;
  };
  // Not an ASSERT: returning here would destroy a thread still joinable, which terminates the
  // whole test program. On a time-out the stop and the join still run.
  EXPECT_TRUE(testing_support::WaitUntil([&] { return block_requests() >= 20; }));
  simulator.Stop();
  cli.join();
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("read error"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("read successful"), std::string::npos) << result.err;
  EXPECT_TRUE(result.out.empty()) << result.out;
  // Standard output stays empty for a partial readout, so the path is taken from the messages on
  // standard error.
  const std::string incomplete = testing_support::IncompleteFilePath(result.err);
  EXPECT_TRUE(incomplete.ends_with("_incomplete.txt")) << result.err;
  const std::string written = testing_support::FileContents(incomplete);
  const sim::SimSeries series = sim::FiveQuantitySeries(0);
  const std::string whole = testing_support::ExpectedMeasurementFile(series.masks, {&series},
                                                                     logger::DisplayMode::moisture);
  // An empty file would pass the prefix comparison below, so a minimum size shows that rows were
  // kept.
  EXPECT_GT(written.size(), 1000u);
  EXPECT_LT(written.size(), whole.size());
  // Where the readout breaks off depends on timing, so the file is compared with as much of the
  // complete one as it holds: 5000 bytes written must equal the first 5000.
  EXPECT_EQ(whole.substr(0, written.size()), written);
}

TEST(Download, NoSuchSeriesIsAnErrorAndWritesNoFile) {
  SimProcess simulator(DATALOGGER_SIM);
  ASSERT_TRUE(simulator.running());
  TempDir folder;
  const CliResult result =
      RunCli(DATALOGGER_CLI, Args({"--port", simulator.slave_path(), "download", "5", "--output",
                                   folder.path().string()}));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("no series 5"), std::string::npos) << result.err;
  // An empty folder also rules out a leftover working or incomplete file.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
