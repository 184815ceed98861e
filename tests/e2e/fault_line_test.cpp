// Faults on the line, end to end: datalogger-cli against datalogger-sim
// over a real pseudo-terminal, the simulator putting the fault on the line
// (--fault). What each leaves: messages, exit status, the measurement file
// on disk, the time it took, the memory the program needed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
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
using testing_support::ExpectedMeasurementFile;
using testing_support::FileContents;
using testing_support::JsonLine;
using testing_support::RunCli;
using testing_support::RunScript;
using testing_support::SimProcess;
using testing_support::TempDir;

// The largest resident size of any program this test program has waited
// for, in bytes.
long PeakChildRss() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss * 1024L;
}
constexpr long kMemoryBound = 256L << 20;  // generous: a readout needs a few MB

// The demo logger's newest series, which `download` reads by default.
const sim::SimSeries& DemoSeries() {
  static const sim::SimSeries series = sim::FiveQuantitySeries(0);
  return series;
}

struct Download {
  CliResult result;
  std::string file;                // the bytes of the incomplete file it names
  std::vector<std::string> files;  // what the output folder holds
  double seconds = 0;
};

Download RunDownload(const SimProcess& simulator) {
  TempDir folder;
  CliRun run;
  run.args = {"--port", simulator.slave_path(), "download", "--output", folder.path().string()};
  const auto start = std::chrono::steady_clock::now();
  Download download;
  download.result = RunCli(DATALOGGER_CLI, run, 120);
  download.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string incomplete = testing_support::IncompleteFilePath(download.result.err);
  if (!incomplete.empty()) download.file = FileContents(incomplete);
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    download.files.push_back(entry.path().filename().string());
  return download;
}

// The file holds the rows of the records before block `blocks`, whole.
std::string FileBeforeBlock(std::size_t blocks) {
  if (blocks == 0) return "";
  const sim::SimSeries read = testing_support::SeriesBeforeBlock(DemoSeries(), blocks);
  return ExpectedMeasurementFile(DemoSeries().masks, {&read}, logger::DisplayMode::moisture);
}

// "read error", and the rows in STEM_incomplete.txt alone: no path on
// standard output, no file under the complete name, no working file left.
void ExpectReadErrorAlone(const Download& download) {
  const CliResult& result = download.result;
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("stopped at sector "), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("read successful"), std::string::npos) << result.err;
  EXPECT_TRUE(result.out.empty()) << result.out;
  ASSERT_EQ(download.files.size(), 1u);
  EXPECT_TRUE(download.files[0].ends_with("_incomplete.txt")) << download.files[0];
  EXPECT_EQ(std::filesystem::path(testing_support::IncompleteFilePath(result.err)).filename(),
            download.files[0]);
}

std::vector<std::string> Messages(const CliResult& result) {
  std::vector<std::string> messages;
  for (const JsonLine& line : result.Lines())
    if (line.contains("message")) messages.push_back(line["message"]);
  return messages;
}

// The device leaves the line (the simulator closes its side) when block
// k + 1 is asked for: "read error", the rows of the k blocks kept, and the
// program gone within the time-outs of one request.
TEST(FaultLine, TheDeviceVanishingMidReadoutKeepsTheRowsBeforeAndEndsWithReadError) {
  for (std::size_t k : {0u, 1u, 9u, 257u}) {
    SCOPED_TRACE("vanish after " + std::to_string(k) + " blocks");
    SimProcess simulator(DATALOGGER_SIM, {"--fault", "vanish-after-block=" + std::to_string(k)});
    ASSERT_TRUE(simulator.running());
    const Download download = RunDownload(simulator);
    ExpectReadErrorAlone(download);
    EXPECT_EQ(download.file, FileBeforeBlock(k));
    // Far below what asking the rest of the blocks, each to its time-out, takes.
    EXPECT_LT(download.seconds, 30.0);
  }
}

TEST(FaultLine, SilenceOrABadBlockMidReadoutKeepsTheRowsOfTheGoodBlocksBefore) {
  for (const std::string fault : {"silent-after-block=", "bad-block="}) {
    for (std::size_t k : {3u, 256u}) {
      SCOPED_TRACE(fault + std::to_string(k));
      SimProcess simulator(DATALOGGER_SIM, {"--fault", fault + std::to_string(k)});
      ASSERT_TRUE(simulator.running());
      const Download download = RunDownload(simulator);
      ExpectReadErrorAlone(download);
      EXPECT_EQ(download.file, FileBeforeBlock(k));
    }
  }
}

// A megabyte of random bytes arrives right after the readout's opening
// frame, mixed into the block answers: the readout ends at the first block
// the noise spoils, with the rows of the good blocks before it and no row
// made up from the noise.
TEST(FaultLine, AFloodDuringAReadoutEndsItWithReadErrorAndNoRowFromTheNoise) {
  SimProcess simulator(DATALOGGER_SIM, {"--fault", "flood=RR"});
  ASSERT_TRUE(simulator.running());
  const Download download = RunDownload(simulator);
  ExpectReadErrorAlone(download);
  EXPECT_LT(PeakChildRss(), kMemoryBound);
  std::size_t requested = 0;
  for (const auto& frame : simulator.Frames())
    requested += frame.command == "RR" && !frame.payload.empty();
  ASSERT_GT(requested, 0u);
  // The request whose answer the noise spoiled may not be in the
  // simulator's log yet when the program has ended: one more block counts.
  bool whole_blocks = false;
  for (std::size_t k = 0; k <= requested && !whole_blocks; ++k)
    whole_blocks = download.file == FileBeforeBlock(k);
  EXPECT_TRUE(whole_blocks) << requested << " blocks requested; the file:\n" << download.file;
}

// The search's deferred reply is noise: whatever entries it makes, the
// program reports and goes on; the script runs to its end.
TEST(FaultLine, AFloodDuringASearchIsReportedAndTheProgramGoesOn) {
  SimProcess simulator(DATALOGGER_SIM, {"--fault", "flood=B"});
  ASSERT_TRUE(simulator.running());
  const CliResult result = RunScript(DATALOGGER_CLI, simulator.slave_path(),
                                     "click search\nwait 400\nprint ComboBox1\nclick read_info\n"
                                     "print Label40\n");
  EXPECT_EQ(result.status, 0) << result.err;
  const auto lines = result.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back()["name"], "Label40");
  EXPECT_LT(PeakChildRss(), kMemoryBound);
}

TEST(FaultLine, APortHeldByAnotherProgramIsReportedAtStartUp) {
  SimProcess simulator(DATALOGGER_SIM);
  ASSERT_TRUE(simulator.running());
  // Held as the program itself holds a port it has open.
  const int held = ::open(simulator.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const CliResult result = RunScript(DATALOGGER_CLI, simulator.slave_path(), "click read_info\n");
  ::close(held);
  EXPECT_EQ(result.status, 0) << result.err;
  const auto messages = Messages(result);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "Port is already used");
  EXPECT_TRUE(simulator.Frames().empty());
}

// Every reply one byte short: no handler decodes what came; each reports
// as it does for a reply that did not come whole, and nothing changes.
TEST(FaultLine, EveryReplyShortByOneByteIsReportedAndNeverDecoded) {
  SimProcess simulator(DATALOGGER_SIM, {"--fault", "short-by=1"});
  ASSERT_TRUE(simulator.running());
  const CliResult result = RunScript(DATALOGGER_CLI, simulator.slave_path(),
                                     "click read_data_time\nprint Label5\nprint Label20\n"
                                     "click read_dl_cfg\nprint DLparameters\n"
                                     "click read_info\nprint Label40\nprint memory\n"
                                     "click read_all\nprint TDR_adr\n"
                                     "click Button2\nprint onewire\n"
                                     "click read_flash\n");
  EXPECT_EQ(result.status, 0) << result.err;
  std::vector<std::string> out;
  for (const JsonLine& line : result.Lines()) out.push_back(line.dump());
  const std::vector<std::string> expected = {
      R"({"message":"Memory error - try later"})",
      R"({"name":"Label5","kind":"label","text":"2000-1-1  0:0:0"})",
      R"({"name":"Label20","kind":"label","text":"-------"})",
      R"({"message":"Memory error - try later"})",
      R"({"name":"DLparameters","kind":"string grid","cells":[[""," OFFS","DIVS"],["NORMAL","",""]]})",
      R"({"message":"Memory error - try later"})",
      R"({"name":"Label40","kind":"label","text":"0"})",
      R"({"name":"memory","kind":"combo box","text":"empty","items":[],"index":-1})",
      R"({"message":"Memory error - try later"})",
  };
  ASSERT_GE(out.size(), expected.size() + 3);
  EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + expected.size()), expected);
  EXPECT_EQ(out[expected.size() + 1],
            R"({"name":"onewire","kind":"combo box","text":"empty","items":[],"index":-1})");
  EXPECT_EQ(out.back(), R"({"message":"no series selected - read the data logger state first"})");
}

}  // namespace
