// The download subcommand on the window model, with the simulated logger on
// the in-memory line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli_fixture.h"
#include "support/form_fixture.h"
#include "support/measurement_file_model.h"
#include "support/readout_stop.h"

namespace {

namespace fs = std::filesystem;

struct DownloadFixture : ::testing::Test, testing_support::CliFixture {
  DownloadFixture() : folder(dir.path()) { fs::create_directories(folder / "out"); }
  int Run(const std::vector<std::string>& args, bool progress = false) {
    return CliFixture::Run("download", args, progress);
  }
  fs::path folder;
};

constexpr const char* kFileName = "empty_2026_12_22_10_30_0.txt";

TEST_F(DownloadFixture, PicksTheSeriesWritesInTheOutputFolderAndPrintsThePath) {
  const sim::SimSeries older = sim::FiveQuantitySeries(30, 100);
  sim::SimSeries newer = sim::FiveQuantitySeries(31, 50, 331300800);
  device->flash.Record(older);
  device->flash.Record(newer);
  EXPECT_EQ(Run({"1", "--eps", "--output", "out"}), 0) << err.str();
  const fs::path file = folder / "out" / kFileName;
  EXPECT_EQ(out.str(), file.string() + "\n");
  EXPECT_EQ(testing_support::FileContents(file.string()),
            testing_support::ExpectedMeasurementFile(older.masks, {&older},
                                                     logger::DisplayMode::permittivity));
  // The file's records and quantity are those of series 1 with --eps.
  EXPECT_NE(err.str().find("read successful"), std::string::npos);
}

TEST_F(DownloadFixture, TheAddressGoesToTheCurrentDeviceAndProgressToATerminal) {
  bus.AddDevice(17, "T0000011").flash.Record(sim::FiveQuantitySeries(0, 100));
  EXPECT_EQ(Run({"--address", "17"}, true), 0) << err.str();
  EXPECT_EQ(form->Link().Address(), 17);
  EXPECT_NE(err.str().find("\rblock 1/"), std::string::npos);
  EXPECT_NE(err.str().find("\rblock 12/12"), std::string::npos);
  EXPECT_TRUE(fs::exists(kFileName));
  // The progress line shows the pace, and it is ended before the box.
  EXPECT_NE(err.str().find(" blocks/s"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("\n{\"message\":\"read successful\"}\n"), std::string::npos)
      << err.str();
}

TEST_F(DownloadFixture, AStopBetweenBlocksKeepsTheIncompleteFileAndFails) {
  // Stopped from the fourth poll on, as an interrupt between blocks does.
  std::size_t polls = 0;
  stop = [&polls] { return ++polls >= 4; };
  const sim::SimSeries series = sim::FiveQuantitySeries(0, 100);
  device->flash.Record(series);
  EXPECT_EQ(Run({}), 1);
  EXPECT_TRUE(out.str().empty()) << out.str();
  const fs::path incomplete = folder / "empty_2026_12_22_10_30_0_incomplete.txt";
  EXPECT_NE(err.str().find("readout stopped before sector 0, block 4"), std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("incomplete file: " + incomplete.string()), std::string::npos);
  const sim::SimSeries read = testing_support::SeriesBeforeBlock(series, 4);
  EXPECT_EQ(testing_support::FileContents(incomplete.string()),
            testing_support::ExpectedMeasurementFile(series.masks, {&read},
                                                     logger::DisplayMode::moisture));
}

TEST_F(DownloadFixture, FailuresGiveANonZeroStatus) {
  // No series listed.
  EXPECT_EQ(Run({}), 1);
  EXPECT_NE(err.str().find("no series 0"), std::string::npos);
  EXPECT_TRUE(out.str().empty());
  // A readout that ends in "read error" names its incomplete file on
  // standard error alone.
  device->flash.Record(sim::FiveQuantitySeries(0, 100));
  device->flash.faults.silent_after_blocks = 3;
  EXPECT_EQ(Run({}), 1);
  EXPECT_TRUE(out.str().empty()) << out.str();
  const fs::path incomplete = folder / "empty_2026_12_22_10_30_0_incomplete.txt";
  EXPECT_NE(err.str().find("stopped at sector 0, block 3"), std::string::npos) << err.str();
  EXPECT_NE(
      err.str().find("datalogger-cli: download: incomplete file: " + incomplete.string() + "\n"),
      std::string::npos)
      << err.str();
  EXPECT_TRUE(fs::exists(incomplete));
  EXPECT_FALSE(fs::exists(kFileName));
  // Words it does not take, and a folder it cannot work in.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--address", "256"}, {"--address"}, {"x"}, {"1", "2"}})
    EXPECT_EQ(Run(args), 2);
  EXPECT_EQ(Run({"--output", "no/such/folder"}), 1);
}

// The file lands in the folder given, named by its real path (links and
// ".." resolved), and the working folder stays; a folder that cannot take
// it is told as the system tells it.
TEST_F(DownloadFixture, TheOutputFolderIsNamedByItsRealPathAndTheWorkingFolderStays) {
  device->flash.Record(sim::FiveQuantitySeries(0, 100));
  fs::create_directory_symlink(folder / "out", folder / "link");
  const fs::path working = fs::current_path();
  EXPECT_EQ(Run({"--output", "link/../out/../link"}), 0) << err.str();
  EXPECT_EQ(out.str(), (fs::canonical(folder / "out") / kFileName).string() + "\n");
  EXPECT_TRUE(fs::exists(folder / "out" / kFileName));
  EXPECT_EQ(fs::current_path(), working);

  std::ofstream("plain.txt") << "a file";
  out.str("");
  err.str("");
  EXPECT_EQ(Run({"--output", "plain.txt"}), 1);
  EXPECT_EQ(err.str(),
            "datalogger-cli: download: cannot work in the folder plain.txt: Not a directory\n");
  EXPECT_EQ(out.str(), "");
}

}  // namespace
