// Nothing lost, nothing passed off as whole: a readout writes NAME.part and
// names the file at its end. A readout that meets its end mark gives NAME;
// one that fails or is stopped gives STEM_incomplete.txt with the head line
// and every row of the records read whole from good blocks before the stop,
// and nothing else (no row of a corrupt block, no part of a record that ran
// on into the block that did not come), and its message says where it
// stopped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/form_fixture.h"
#include "support/measurement_file_model.h"
#include "support/readout_stop.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ExpectedMeasurementFile;
using testing_support::FileContents;
using testing_support::SeriesBeforeBlock;

constexpr const char* kFileName = "empty_2026_12_22_10_30_0.txt";
constexpr const char* kIncompleteName = "empty_2026_12_22_10_30_0_incomplete.txt";

enum class Stop { silence, bad_block, cancel };

struct StopCase {
  Stop stop;
  std::size_t block;  // the first block that is not read, from the series' start
};

std::string Name(const testing::TestParamInfo<StopCase>& info) {
  const char* kind = info.param.stop == Stop::silence     ? "SilenceFromBlock"
                     : info.param.stop == Stop::bad_block ? "BadBlock"
                                                          : "CancelBeforeBlock";
  return kind + std::to_string(info.param.block);
}

// The files of the current folder.
std::vector<std::string> Files() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  return names;
}

class ReadoutStop : public testing::TestWithParam<StopCase> {
 protected:
  testing_support::TempCurrentDir dir_;  // the current folder of the test
  testing_support::FormFixture f;
};

TEST_P(ReadoutStop, TheIncompleteFileHoldsTheWholeRecordsOfTheGoodBlocksBeforeTheStop) {
  // Records of 15 words, which run across blocks and, from block 255 on,
  // into the second sector.
  const sim::SimSeries series = sim::FiveQuantitySeries(0);
  f.device->flash.Record(series);
  const StopCase stop = GetParam();
  switch (stop.stop) {
    case Stop::silence: f.device->flash.faults.silent_after_blocks = stop.block; break;
    case Stop::bad_block:
      f.device->flash.faults.bad_digit_block = static_cast<std::uint16_t>(stop.block);
      break;
    // The readout asks before every block but the first.
    case Stop::cancel: f.services.stop_at_poll = stop.block; break;
  }
  f.form->read_info.Click();
  f.form->read_flash.Click();

  const std::string where =
      " sector " + std::to_string(stop.block / 256) + ", block " + std::to_string(stop.block % 256);
  const std::string full_path = (dir_.path() / kIncompleteName).string();
  const std::string kept = " - the rows read before are kept in " + full_path;
  const std::string cause = stop.stop == Stop::silence ? ": no answer from address 254"
                                                       : ": a bad character in the block";
  const std::vector<std::string> expected_boxes =
      stop.stop == Stop::cancel
          ? std::vector<std::string>{"readout stopped before" + where + kept}
          : std::vector<std::string>{"read error", "stopped at" + where + cause + kept};
  EXPECT_EQ(f.services.Messages(), expected_boxes);
  EXPECT_EQ(f.form->LastMeasurementFile(), kIncompleteName);
  EXPECT_EQ(f.form->Status.Panels[2], full_path);
  EXPECT_EQ(Files(), std::vector<std::string>{kIncompleteName});
  const sim::SimSeries read = SeriesBeforeBlock(series, stop.block);
  const std::string expected =
      stop.block == 0
          ? ""
          : ExpectedMeasurementFile(series.masks, {&read}, logger::DisplayMode::moisture);
  EXPECT_EQ(FileContents(kIncompleteName), expected);
  ASSERT_TRUE(f.form->LastReadout());
  EXPECT_EQ(f.form->LastReadout()->BlocksRead, stop.block);
  EXPECT_FALSE(f.form->CancelRead.Visible);
  EXPECT_FALSE(f.form->ReadRate.Visible);
}

INSTANTIATE_TEST_SUITE_P(AtSeveralBlocks, ReadoutStop,
                         testing::Values(StopCase{Stop::silence, 0}, StopCase{Stop::silence, 1},
                                         StopCase{Stop::silence, 2}, StopCase{Stop::silence, 15},
                                         StopCase{Stop::silence, 256}, StopCase{Stop::silence, 258},
                                         StopCase{Stop::bad_block, 0}, StopCase{Stop::bad_block, 1},
                                         StopCase{Stop::bad_block, 7},
                                         StopCase{Stop::bad_block, 255},
                                         StopCase{Stop::bad_block, 257}, StopCase{Stop::cancel, 1},
                                         StopCase{Stop::cancel, 2}, StopCase{Stop::cancel, 15},
                                         StopCase{Stop::cancel, 256}, StopCase{Stop::cancel, 258}),
                         Name);

TEST(ReadoutFileName, AReadoutThatMeetsItsEndMarkGivesTheDescribedNameAlone) {
  testing_support::TempCurrentDir dir;
  testing_support::FormFixture f;
  const sim::SimSeries series = sim::FiveQuantitySeries(0);
  f.device->flash.Record(series);
  // The file of an earlier readout in the same second is replaced.
  std::ofstream(kFileName) << "an earlier readout";
  f.form->read_info.Click();
  f.form->read_flash.Click();
  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"read successful"});
  EXPECT_EQ(f.form->LastMeasurementFile(), kFileName);
  EXPECT_EQ(f.form->Status.Panels[2], (dir.path() / kFileName).string());
  EXPECT_EQ(Files(), std::vector<std::string>{kFileName});
  EXPECT_EQ(FileContents(kFileName),
            ExpectedMeasurementFile(series.masks, {&series}, logger::DisplayMode::moisture));
  // Two sectors of blocks came: the pace of the last one is in the label.
  EXPECT_NE(f.form->ReadRate.Caption.find(" blocks/s"), std::string::npos)
      << f.form->ReadRate.Caption;
  EXPECT_FALSE(f.form->CancelRead.Visible);
}

}  // namespace
