// A recording logger on the in-memory line: as the virtual clock runs, its
// newest series grows, and the state and the readout show the new records.
#include <gtest/gtest.h>

#include <string>

#include "support/form_fixture.h"
#include "support/measurement_file_model.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ExpectedMeasurementFile;
using testing_support::FileContents;

TEST(LoggerRecording, TimeOnTheVirtualClockGrowsTheSeriesThatTheStateAndTheReadoutShow) {
  testing_support::TempCurrentDir dir;
  testing_support::FormFixture f;
  sim::SimDevice& device = *f.device;
  const sim::SimSeries series = sim::FiveQuantitySeries(0, 100);
  device.flash.Record(series);
  const std::uint32_t last = series.records.back().time;
  device.logger.clock.rate = 60;  // an hour a minute
  device.logger.SetClock(last, f.clock.MonotonicUs());
  device.logger.StartRecording(600, f.clock.MonotonicUs());

  f.form->read_info.Click();
  EXPECT_EQ(f.form->Label47.Caption, "data logger running");
  EXPECT_EQ(f.form->Label40.Caption, "0");
  const std::uint32_t size = f.form->RecordedSeries().at(0).SizeBytes;

  f.Wait(10 * 60 * 1000);  // ten hours of the logger's clock
  f.form->stop_dl.Click();
  f.form->read_info.Click();
  EXPECT_EQ(f.form->Label47.Caption, "data logger stop");
  const std::size_t added = std::stoul(f.form->Label40.Caption);
  EXPECT_GE(added, 60u);
  EXPECT_EQ(f.form->RecordedSeries().at(0).SizeBytes, size + 30 * added);

  // The new records follow the old ones in the file, ten minutes apart.
  sim::SimSeries grown = series;
  for (std::size_t i = 1; i <= added; ++i) {
    const auto time = static_cast<std::uint32_t>(last + 600 * i);
    grown.records.push_back({time, device.site.Values(series.masks, time)});
  }
  f.form->read_flash.Click();
  EXPECT_EQ(f.services.Messages(), std::vector<std::string>{"read successful"});
  EXPECT_EQ(FileContents(f.form->LastMeasurementFile()),
            ExpectedMeasurementFile(series.masks, {&grown}, logger::DisplayMode::moisture));
}

}  // namespace
