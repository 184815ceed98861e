// The simulated logger at work: its clock with a start and a rate, the
// start time as an operator writes it, and the records it appends while it
// is recording, as "DT" and "DI" report them.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "link/command_frame.h"
#include "link/hex_codec.h"
#include "logger/clock.h"
#include "logger/logger_state.h"
#include "port/bytes.h"
#include "sim/sim_bus.h"

namespace {

constexpr std::int64_t kSecondUs = 1'000'000;
// The demo's newest series: 3000 records from 2006-03-18 12:00:00, the last
// at 2006-04-08 07:50:00.
constexpr std::uint32_t kSeriesStart = 195998400;
constexpr std::uint32_t kLastRecord = kSeriesStart + 2999 * 600;

TEST(SimClock, RunsAtItsRateFromTheCountItWasSetTo) {
  sim::SimLogger logger;
  EXPECT_EQ(logger.clock.At(0), sim::kDefaultClockStart);
  EXPECT_EQ(logger.clock.At(5 * kSecondUs + 999'999), sim::kDefaultClockStart + 5);
  logger.clock.rate = 600;
  logger.SetClock(kSeriesStart, 7 * kSecondUs);
  EXPECT_EQ(logger.clock.At(7 * kSecondUs), kSeriesStart);
  EXPECT_EQ(logger.clock.At(8 * kSecondUs - 1), kSeriesStart + 599);
  EXPECT_EQ(logger.clock.At(8 * kSecondUs), kSeriesStart + 600);
  EXPECT_EQ(logger.clock.At(7 * kSecondUs + 3600 * kSecondUs), kSeriesStart + 3600 * 600);
}

struct TimeCase {
  const char* text;
  std::optional<std::uint32_t> count;
};

class LoggerTimeText : public testing::TestWithParam<TimeCase> {};

TEST_P(LoggerTimeText, GivesTheCountThatTheMeasurementFileShowsSo) {
  const TimeCase& c = GetParam();
  EXPECT_EQ(sim::ParseLoggerTime(c.text), c.count);
  // The text the file shows for the count reads back as the count.
  if (c.count) {
    EXPECT_EQ(sim::ParseLoggerTime(logger::DeviceTimeToText(*c.count)), c.count);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LoggerTimeText,
    testing::Values(
        TimeCase{"2006-03-18T12:00:00", kSeriesStart},
        TimeCase{"2006-3-18  12:0:0", kSeriesStart},  // the file's own form
        TimeCase{"195998400", kSeriesStart}, TimeCase{"0", 0u}, TimeCase{"4294967295", 4294967295u},
        // Summer time: the file shows the hour added.
        TimeCase{"2010-07-01T13:00:00", 331300800u}, TimeCase{"2006-03-26T03:00:01", 196653601u},
        // The hour October repeats reads as standard time.
        TimeCase{"2006-10-29T02:30:00", 215404200u},
        // Times the logger's clock never shows.
        TimeCase{"2006-03-26T02:30:00", std::nullopt},
        TimeCase{"2006-02-29T12:00:00", std::nullopt},
        TimeCase{"2006-13-01T12:00:00", std::nullopt},
        TimeCase{"2006-03-18T24:00:00", std::nullopt},
        TimeCase{"2006-03-18T12:60:00", std::nullopt},
        TimeCase{"1999-12-31T23:59:59", std::nullopt}, TimeCase{"4294967296", std::nullopt},
        // Not a time.
        TimeCase{"", std::nullopt}, TimeCase{"2006-03-18T12:00", std::nullopt},
        TimeCase{"2006-03-18X12:00:00", std::nullopt},
        TimeCase{"2006-03-18T12:00:00Z", std::nullopt}, TimeCase{"-5", std::nullopt},
        TimeCase{"20060-3-18T12:00:00", std::nullopt}));

// A logger holding the demo's newest series whose clock stands at its last
// record, on a bus that frames reach at chosen times.
class Recording : public testing::Test {
 protected:
  Recording() : device(bus.AddDevice(254, "T12345FE")) {
    device.flash.Record(series);
    device.logger.SetClock(kLastRecord, 0);
  }

  // Sends the frame so that it arrives at `at_s` seconds; returns the reply.
  std::string Send(const std::string& letters, std::int64_t at_s, const std::string& payload = "") {
    out.replies.clear();
    const devlink::TCommandFrame frame(254, letters);
    std::vector<std::uint8_t> bytes(frame.Bytes().begin(), frame.Bytes().end());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bus.Receive(bytes, at_s * kSecondUs, out, 0);
    return out.replies.empty() ? "" : out.replies.front();
  }
  logger::TLoggerState State(std::int64_t at_s) {
    const std::string reply = Send("DI", at_s);
    auto state = logger::ParseLoggerStateReply(port::AsBytes(reply));
    EXPECT_TRUE(state.has_value());
    return state.value_or(logger::TLoggerState{});
  }
  std::uint32_t NewestSize(std::int64_t at_s) {
    const auto listed = logger::WalkSectorTable(State(at_s).Sectors);
    return listed.empty() ? 0 : listed.front().SizeBytes;
  }
  // The series as the flash must hold it with `more` field records after
  // its last, 10 minutes apart.
  sim::SimSeries Grown(std::size_t more) const {
    sim::SimSeries grown = series;
    for (std::size_t i = 1; i <= more; ++i) {
      const auto time = static_cast<std::uint32_t>(kLastRecord + 600 * i);
      grown.records.push_back({time, device.site.Values(series.masks, time)});
    }
    return grown;
  }

  const sim::SimSeries series = sim::FiveQuantitySeries(0);
  sim::SimBus bus;
  sim::SimDevice& device;
  struct Collect final : sim::SimResponder {
    void Send(const std::string& bytes, std::int64_t) override { replies.push_back(bytes); }
    std::vector<std::string> replies;
  } out;
};

TEST_F(Recording, WhileRunningARecordAtEveryMultipleOfTheIntervalGrowsTheNewestSeries) {
  device.logger.StartRecording(600, 0);
  const std::uint32_t size = NewestSize(0);
  EXPECT_EQ(device.logger.measurement_number, 0u);
  // An hour of its clock: six records, the first on the next multiple.
  EXPECT_EQ(NewestSize(3599), size + 5 * 30);
  EXPECT_EQ(NewestSize(3600), size + 6 * 30);
  EXPECT_EQ(State(3600).MeasurementNumber, 6u);
  EXPECT_EQ(State(3600).RunningFlag, 1);
  EXPECT_EQ(Send("DT", 3600), logger::ClockToWire(kLastRecord + 3600));

  sim::SimFlash expected;
  expected.Record(Grown(6));
  EXPECT_EQ(device.flash.SectorTable(), expected.SectorTable());
  for (std::uint8_t block = 0; block < 100; ++block)
    ASSERT_TRUE(std::ranges::equal(device.flash.Block(1, block), expected.Block(1, block)))
        << int{block};
}

TEST_F(Recording, StopStartAndASetClockRecordNothingForTheTimeBetween) {
  device.logger.StartRecording(600, 0);
  Send("DF", 1200);  // two records, then none
  EXPECT_EQ(State(7200).MeasurementNumber, 2u);
  EXPECT_EQ(State(7200).RunningFlag, 0);
  Send("DB", 7200);
  EXPECT_EQ(State(7800).MeasurementNumber, 3u);
  // The clock set a day on: the next record comes at the next multiple
  // after the new count.
  Send("DP", 7800, logger::ClockToWire(kLastRecord + 86400 + 300));
  EXPECT_EQ(State(7800 + 299).MeasurementNumber, 3u);
  EXPECT_EQ(State(7800 + 300).MeasurementNumber, 4u);
}

TEST_F(Recording, AFastClockRecordsAtItsOwnPace) {
  device.logger.clock.rate = 600;  // ten minutes a second
  device.logger.SetClock(kLastRecord, 0);
  device.logger.StartRecording(600, 0);
  EXPECT_EQ(State(10).MeasurementNumber, 10u);
  EXPECT_EQ(Send("DT", 10), logger::ClockToWire(kLastRecord + 6000));
}

TEST_F(Recording, AClockDrivenByTheFramesGoesOnWithEachFrameAndNotWithTime) {
  device.logger.clock.per_frame_s = 300;
  device.logger.SetClock(kLastRecord, 0);
  device.logger.StartRecording(600, 0);
  // Each frame taken moves it on five minutes, whenever it comes: a record
  // every second frame.
  EXPECT_EQ(Send("DT", 0), logger::ClockToWire(kLastRecord + 300));
  EXPECT_EQ(State(86400).MeasurementNumber, 1u);
  EXPECT_EQ(State(86400).MeasurementNumber, 1u);
  EXPECT_EQ(State(0).MeasurementNumber, 2u);
  // A set clock goes on from its new count.
  Send("DP", 0, logger::ClockToWire(kLastRecord + 86400));
  EXPECT_EQ(Send("DT", 0), logger::ClockToWire(kLastRecord + 86400 + 300));
}

TEST_F(Recording, ALoggerNotRunningOrWithoutAnIntervalRecordsNothing) {
  const std::uint32_t size = NewestSize(0);
  EXPECT_EQ(NewestSize(86400), size);  // no interval
  device.logger.StartRecording(600, 86400);
  device.logger.running = 0;
  EXPECT_EQ(NewestSize(2 * 86400), size);
  EXPECT_EQ(device.logger.measurement_number, 0u);
}

// The demo's flash: an older series in sectors 29 to 31, the newest in 0
// and 1. Recording fills the free sectors; then the newest series runs over
// the older one, wraps to sector 0 and runs over its own oldest sectors. The
// table always keeps the sector after the newest free.
TEST_F(Recording, TheRingFillsThenRunsOverTheOlderSeriesAndWrapsOverItsOwn) {
  device.flash.Erase();
  device.flash.Record(sim::FiveQuantitySeries(29, 5000, 189388800));
  device.flash.Record(series);
  device.logger.clock.rate = 600;  // a record a second
  device.logger.SetClock(kLastRecord, 0);
  device.logger.StartRecording(600, 0);
  struct Step {
    std::int64_t records;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> listed;  // (first sector, bytes)
    std::uint8_t free;
  };
  // 2184 records fill a sector; sector 1 holds 816 of the newest series.
  constexpr std::int64_t kPerSector = 2184;
  constexpr std::int64_t kToSector28 = (kPerSector - 816) + 26 * kPerSector + 1;
  const std::uint32_t older = 2 * 65536 + 10 + 632 * 30;
  const Step steps[] = {
      {kToSector28 - 1, {{0, 27 * 65536 + 10 + kPerSector * 30}, {29, older}}, 28},
      {kToSector28, {{0, 28 * 65536 + 40}, {30, older - 65536}}, 29},
      {kToSector28 + 2 * kPerSector, {{0, 30 * 65536 + 40}}, 31},
      {kToSector28 + 3 * kPerSector, {{1, 30 * 65536 + 40}}, 0},
      {kToSector28 + 4 * kPerSector, {{2, 30 * 65536 + 40}}, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.records);
    const logger::TLoggerState state = State(step.records);
    EXPECT_EQ(state.MeasurementNumber, static_cast<std::uint32_t>(step.records));
    std::vector<std::pair<std::uint8_t, std::uint32_t>> listed;
    for (const auto& s : logger::WalkSectorTable(state.Sectors))
      listed.emplace_back(s.FirstSector, s.SizeBytes);
    EXPECT_EQ(listed, step.listed);
    EXPECT_EQ(sim::FirstFreeSector(state.Sectors), step.free);
  }
}

}  // namespace
