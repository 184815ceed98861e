// Nothing lost: whatever stops a readout, its file holds the head line and
// every row of the records read whole from good blocks before the stop,
// and nothing else: no row of a corrupt block, no part of a record that ran
// on into the block that did not come.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/form_fixture.h"
#include "support/temp_dir.h"
#include "support/measurement_file_model.h"
#include "support/readout_stop.h"

namespace {

using testing_support::ExpectedMeasurementFile;
using testing_support::FileContents;
using testing_support::SeriesBeforeBlock;

enum class Stop { silence, bad_block };

struct StopCase {
  Stop stop;
  std::size_t block;  // the first block that is not read, from the series' start
};

std::string Name(const testing::TestParamInfo<StopCase>& info) {
  return (info.param.stop == Stop::silence ? "SilenceFromBlock" : "BadBlock") +
         std::to_string(info.param.block);
}

class ReadoutStop : public testing::TestWithParam<StopCase> {
 protected:
  testing_support::TempCurrentDir dir_;  // the current folder of the test
  testing_support::FormFixture f;
};

TEST_P(ReadoutStop, TheFileHoldsTheWholeRecordsOfTheGoodBlocksBeforeTheStop) {
  // Records of 15 words, which run across blocks and, from block 255 on,
  // into the second sector.
  const sim::SimSeries series = sim::FiveQuantitySeries(0);
  f.device->flash.Record(series);
  const StopCase stop = GetParam();
  if (stop.stop == Stop::silence) {
    f.device->flash.faults.silent_after_blocks = stop.block;
  } else {
    f.device->flash.faults.bad_digit_block = static_cast<std::uint16_t>(stop.block);
  }
  f.form->read_info.Click();
  f.form->read_flash.Click();

  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"read error"});
  const sim::SimSeries read = SeriesBeforeBlock(series, stop.block);
  const std::string expected =
      stop.block == 0 ? "" : ExpectedMeasurementFile(series.masks, {&read}, logger::DisplayMode::moisture);
  EXPECT_EQ(FileContents(f.form->LastMeasurementFile()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    AtSeveralBlocks, ReadoutStop,
    testing::Values(StopCase{Stop::silence, 0}, StopCase{Stop::silence, 1},
                    StopCase{Stop::silence, 2}, StopCase{Stop::silence, 15},
                    StopCase{Stop::silence, 256}, StopCase{Stop::silence, 258},
                    StopCase{Stop::bad_block, 0}, StopCase{Stop::bad_block, 1},
                    StopCase{Stop::bad_block, 7}, StopCase{Stop::bad_block, 255},
                    StopCase{Stop::bad_block, 257}),
    Name);

}  // namespace
