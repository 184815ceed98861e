// "read_flash": a recorded series from the simulated logger's flash into the
// measurement file, with its messages, gauge, status bar and wire bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/form_fixture.h"
#include "support/measurement_file_model.h"
#include "support/temp_dir.h"

namespace {

using logger::DisplayMode;
using testing_support::ExpectedMeasurementFile;
using testing_support::FileContents;
using testing_support::FormFixture;

// The name for the fixture's device text and local time, and the name of
// the file that a readout stopped short leaves.
constexpr const char* kFileName = "empty_2026_12_22_10_30_0.txt";
constexpr const char* kIncompleteName = "empty_2026_12_22_10_30_0_incomplete.txt";

// `name` in the current folder, by its full path.
std::string Full(const std::string& name) {
  return (std::filesystem::current_path() / name).string();
}

// The boxes of a readout that failed at `where` ("sector 0, block 1") for
// `cause`.
std::vector<std::string> ReadErrorAt(const std::string& where, const std::string& cause) {
  return {"read error", "stopped at " + where + ": " + cause +
                            " - the rows read before are kept in " + Full(kIncompleteName)};
}

// Each test runs in a folder of its own, as the current directory.
class FlashReadout : public ::testing::Test {
 protected:
  testing_support::TempCurrentDir dir_;  // the current folder of the test

  sim::SimFlash& Flash() { return f.device->flash; }
  // Reads the logger state and the series `number` of it.
  void ReadSeries(int number = 0) {
    f.form->read_info.Click();
    ASSERT_LT(number, static_cast<int>(f.form->memory.Items.size()));
    f.form->memory.Pick(number);
    f.bus_frames_before = f.bus.frames().size();
    f.ClearWire();
    f.services.Clear();
    f.form->read_flash.Click();
  }
  // The block addresses requested by the readout, in order ("" for the
  // lone opening frame).
  std::vector<std::string> Requests() const {
    std::vector<std::string> payloads;
    for (std::size_t i = f.bus_frames_before; i < f.bus.frames().size(); ++i)
      if (f.bus.frames()[i].letters == "RR") payloads.push_back(f.bus.frames()[i].payload);
    return payloads;
  }
  std::vector<std::string> Messages() const { return f.services.Messages(); }

  struct Fixture : FormFixture {
    std::size_t bus_frames_before = 0;
  } f;
};

sim::SimSeries SmallSeries(logger::TChannelMasks masks, std::size_t count, std::uint8_t first = 0) {
  sim::SimSeries series;
  series.masks = masks;
  series.first_sector = first;
  const auto values = logger::TFlashSectorHeader::FromMasks(masks).RecordLength - 2u;
  for (std::size_t i = 0; i < count; ++i) {
    sim::SimRecord record{static_cast<std::uint32_t>(331300800 + 60 * i), {}};
    for (std::size_t v = 0; v < values; ++v)
      record.values.push_back(static_cast<std::uint16_t>(2000 + 37 * i + v));
    series.records.push_back(record);
  }
  return series;
}

TEST_F(FlashReadout, TwoSectorsOfFiveQuantitiesGiveTheFileOfTheRecordsInBothModes) {
  const sim::SimSeries series = sim::FiveQuantitySeries(0);
  Flash().Record(series);
  for (DisplayMode mode : {DisplayMode::moisture, DisplayMode::permittivity}) {
    SCOPED_TRACE(mode == DisplayMode::moisture ? "moisture" : "permittivity");
    if (mode == DisplayMode::permittivity) f.form->switch_mois_eps.Click();
    ReadSeries();
    EXPECT_EQ(Messages(), std::vector<std::string>{"read successful"});
    EXPECT_EQ(f.form->LastMeasurementFile(), kFileName);
    EXPECT_EQ(FileContents(kFileName), ExpectedMeasurementFile(series.masks, {&series}, mode));
    // Block 255 of the first sector ends in erased words, yet the readout
    // goes on; it ends in the second sector at the block after the data.
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u + 256 + 96);
    EXPECT_EQ(requests[0], "");
    EXPECT_EQ(requests[1], "0000");
    EXPECT_EQ(requests[256], "00FF");
    EXPECT_EQ(requests[257], "0100");
    EXPECT_EQ(requests.back(), "015F");
    EXPECT_EQ(f.form->Label20.Caption, "015F");
    EXPECT_EQ(f.form->Status.Panels,
              (std::array<std::string, 3>{"Send Bytes:26", "Read Bytes:512", Full(kFileName)}));
    EXPECT_EQ(f.form->BarProgress.MaxValue, 352);
    EXPECT_EQ(f.form->BarProgress.Progress, 0);
  }
}

TEST_F(FlashReadout, OpensWithTheLoneFrameThenSendsEachBlockRequestWithoutPurges) {
  Flash().Record(SmallSeries({0x01, 0, 0, 0, 0, 0, 0, 0, 0}, 2));
  ReadSeries();
  const auto& events = f.port->Events();
  using Kind = port::PortEvent::Kind;
  std::vector<Kind> kinds;
  for (const auto& e : events) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::purge_transmit, Kind::purge_receive, Kind::write,
                                      Kind::write, Kind::write, Kind::read}));
  EXPECT_EQ(events[2].bytes, testing_support::FrameBytes(254, "RR"));
  EXPECT_EQ(events[3].bytes, testing_support::FrameBytes(254, "RR"));
  EXPECT_EQ(events[4].bytes, (std::vector<std::uint8_t>{'0', '0', '0', '0'}));
  EXPECT_EQ(events[5].requested, 512u);
  // The device's answer time: 10 ms pass before each block request.
  EXPECT_GE(events[3].time_us - events[2].time_us, 10'000);
}

TEST_F(FlashReadout, ASeriesEndingInsideASectorEndsAtItsEndMark) {
  const auto series = SmallSeries({0x05, 0x01, 0, 0, 0, 0, 0, 0, 0}, 5);
  Flash().Record(series);
  ReadSeries();
  EXPECT_EQ(Messages(), std::vector<std::string>{"read successful"});
  EXPECT_EQ(Requests(), (std::vector<std::string>{"", "0000"}));
  EXPECT_EQ(FileContents(kFileName),
            ExpectedMeasurementFile(series.masks, {&series}, DisplayMode::moisture));
  EXPECT_TRUE(FileContents(kFileName).starts_with("  date      time  \tM1\tM3\tT1\t\r\n"));
}

TEST_F(FlashReadout, AnEndMarkInBlock255ReadsOnAndAnErasedNextSectorEndsTheReadout) {
  // One full sector: its block 255 ends in 6 erased bytes.
  const sim::SimSeries series = sim::FiveQuantitySeries(0, (65536 - 10) / 30);
  ASSERT_EQ(Flash().Record(series), 1);
  ReadSeries();
  EXPECT_EQ(Messages(), std::vector<std::string>{"read successful"});
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u + 256 + 1);
  EXPECT_EQ(requests.back(), "0100");
  // The erased sector's header does not add a head line.
  EXPECT_EQ(FileContents(kFileName),
            ExpectedMeasurementFile(series.masks, {&series}, DisplayMode::moisture));
}

TEST_F(FlashReadout, AnOlderSeriesRunsOnThroughTheNewerSectorsUnderItsOwnHeadLine) {
  // Two full sectors, 30 and 31: their blocks 255 end in erased words.
  const sim::SimSeries older = sim::FiveQuantitySeries(30, 2 * ((65536 - 10) / 30));
  const sim::SimSeries newer = SmallSeries({0, 0x03, 0, 0, 0, 0, 0, 0, 0x01}, 200, 0);
  Flash().Record(older);
  Flash().Record(newer);
  std::vector<long> gauge;
  f.form->OnProgress = [&](const std::string& event, long value, long max, const std::string&) {
    EXPECT_EQ(event, "block");
    EXPECT_EQ(max, f.form->BarProgress.MaxValue);
    gauge.push_back(value);
  };
  ReadSeries(1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"read successful"});
  EXPECT_EQ(FileContents(kFileName),
            ExpectedMeasurementFile(older.masks, {&older, &newer}, DisplayMode::moisture));
  const auto requests = Requests();
  EXPECT_EQ(requests[1], "1E00");
  EXPECT_EQ(requests.back(), "0007");  // 10 + 200 * 10 bytes end in block 7 of sector 0
  // The gauge goes up a block at a time and holds at its maximum, the
  // series' block count + 1; it is back at 0 afterwards.
  const long max = static_cast<long>(f.form->RecordedSeries()[1].BlockCount) + 1;
  EXPECT_EQ(f.form->BarProgress.MaxValue, max);
  ASSERT_EQ(gauge.size(), requests.size() - 1);
  ASSERT_GT(static_cast<long>(gauge.size()), max);
  for (std::size_t i = 0; i < gauge.size(); ++i)
    EXPECT_EQ(gauge[i], std::min<long>(static_cast<long>(i) + 1, max)) << i;
  EXPECT_EQ(f.form->BarProgress.Progress, 0);
  EXPECT_GE(f.services.repaints, static_cast<int>(gauge.size()));
}

TEST_F(FlashReadout, AnErasedValueAsTheLastWordOfABlockEndsTheReadoutAfterThatBlock) {
  // Records of 3 words: block 0 holds 41 whole ones, the last value at word
  // 127. That value reads 0xFFFF, which is also the block's end mark.
  sim::SimSeries series = SmallSeries({0, 0, 0x01, 0, 0, 0, 0, 0, 0}, 60);
  series.records[40].values[0] = 0xFFFF;
  Flash().Record(series);
  ReadSeries();
  EXPECT_EQ(Messages(), std::vector<std::string>{"read successful"});
  EXPECT_EQ(Requests(), (std::vector<std::string>{"", "0000"}));
  sim::SimSeries first_block = series;
  first_block.records.resize(41);
  EXPECT_EQ(FileContents(kFileName),
            ExpectedMeasurementFile(series.masks, {&first_block}, DisplayMode::moisture));
  EXPECT_TRUE(FileContents(kFileName).ends_with("\t65535\t\r\n"));
}

TEST_F(FlashReadout, ThirtyTwoSectorsWithoutAnEndMarkSayTheWholeFlashWasReadAndKeepTheFile) {
  // Every sector: a header without mask bits, then an end-of-data record,
  // and no block ends in an erased word.
  auto image = Flash().Bytes();
  std::fill(image.begin(), image.end(), 0x00);
  for (std::size_t sector = 0; sector < 32; ++sector) {
    image[sector * 65536 + 10] = 0xFF;
    image[sector * 65536 + 11] = 0xFF;
  }
  // One series in every slot but 4: it starts at sector 5 and wraps.
  for (std::uint8_t sector = 0; sector < 32; ++sector)
    if (sector != 4) Flash().MarkSector(sector, 1, 100);
  ReadSeries();
  // Every record of the flash is in the file: it is a complete one.
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"read the whole flash (32 sectors) without an end mark"});
  EXPECT_EQ(f.form->LastMeasurementFile(), kFileName);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u + 32 * 256);
  EXPECT_EQ(requests[1], "0500");
  EXPECT_EQ(requests.back(), "04FF");
  EXPECT_EQ(FileContents(kFileName), "  date      time  \t\r\n");
  EXPECT_EQ(f.form->BarProgress.Progress, 0);
}

TEST_F(FlashReadout, NoReplyToTheFirstRequestLeavesAnEmptyFile) {
  Flash().Record(SmallSeries({0x01, 0, 0, 0, 0, 0, 0, 0, 0}, 5));
  Flash().faults.silent_after_blocks = 0;
  ReadSeries();
  EXPECT_EQ(Messages(), ReadErrorAt("sector 0, block 0", "no answer from address 254"));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"", "0000"}));
  EXPECT_FALSE(std::filesystem::exists(kFileName));
  EXPECT_TRUE(std::filesystem::exists(kIncompleteName));
  EXPECT_EQ(FileContents(kIncompleteName), "");
  EXPECT_EQ(f.form->Status.Panels[1], "Read Bytes:0");
  EXPECT_EQ(f.form->BarProgress.Progress, 0);
}

TEST_F(FlashReadout, ALoggerFallingSilentKeepsEveryRowWrittenBefore) {
  // Records of 3 words: block 0 holds 41 whole ones, block 1 the rest.
  const auto series = SmallSeries({0x01, 0, 0, 0, 0, 0, 0, 0, 0}, 60);
  Flash().Record(series);
  Flash().faults.silent_after_blocks = 1;
  ReadSeries();
  EXPECT_EQ(Messages(), ReadErrorAt("sector 0, block 1", "no answer from address 254"));
  sim::SimSeries first_block = series;
  first_block.records.resize(41);
  EXPECT_EQ(FileContents(kIncompleteName),
            ExpectedMeasurementFile(series.masks, {&first_block}, DisplayMode::moisture));
}

TEST_F(FlashReadout, TheFirstSectorErasedGivesAllSeventyTwoHeadsAndNoRow) {
  Flash().MarkSector(0, 3, 1000);
  ReadSeries();
  EXPECT_EQ(Messages(), std::vector<std::string>{"read successful"});
  logger::TChannelMasks erased;
  erased.fill(0xFF);
  EXPECT_EQ(FileContents(kFileName), ExpectedMeasurementFile(erased, {}, DisplayMode::moisture));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"", "0000"}));
}

TEST_F(FlashReadout, ACorruptBlockIsNotWalkedAndEndsTheReadoutWithReadErrorAlone) {
  // Block 1 holds the end of the data and the end mark.
  const auto series = SmallSeries({0x01, 0, 0, 0, 0, 0, 0, 0, 0}, 60);
  Flash().Record(series);
  Flash().faults.bad_digit_block = 0x0001;
  ReadSeries();
  EXPECT_EQ(Messages(), ReadErrorAt("sector 0, block 1", "a bad character in the block"));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"", "0000", "0001"}));
  sim::SimSeries first_block = series;
  first_block.records.resize(41);
  EXPECT_EQ(FileContents(kIncompleteName),
            ExpectedMeasurementFile(series.masks, {&first_block}, DisplayMode::moisture));
}

TEST_F(FlashReadout, ARecordCutAtASectorEndEndsItsRowThere) {
  sim::SimSeries series = SmallSeries({0x07, 0, 0, 0, 0, 0, 0, 0, 0}, 6554);
  series.cut_records_at_sector_end = true;
  ASSERT_EQ(Flash().Record(series), 2);
  ReadSeries();
  EXPECT_EQ(Messages(), std::vector<std::string>{"read successful"});
  // Sector 0 holds 6552 whole records and the time and first value of the
  // next; sector 1 starts with the last record.
  sim::SimSeries as_stored = series;
  as_stored.records[6552].values.resize(1);
  EXPECT_EQ(FileContents(kFileName),
            ExpectedMeasurementFile(series.masks, {&as_stored}, DisplayMode::moisture));
}

TEST_F(FlashReadout, AFileThatCannotBeCreatedIsReportedAndNothingIsRequested) {
  Flash().Record(SmallSeries({0x01, 0, 0, 0, 0, 0, 0, 0, 0}, 5));
  // A folder of the file's name or of its working name: even root cannot
  // open it for writing, nor rename a file over it.
  for (const std::string& blocked : {std::string(kFileName), std::string(kFileName) + ".part"}) {
    SCOPED_TRACE(blocked);
    std::filesystem::create_directory(blocked);
    ReadSeries();
    EXPECT_EQ(Messages(), std::vector<std::string>{"cannot create the file " + blocked});
    EXPECT_TRUE(f.Wire().empty());
    EXPECT_EQ(f.form->LastMeasurementFile(), "");
    EXPECT_EQ(f.form->BarProgress.Progress, 0);
    std::filesystem::remove(blocked);
  }
}

TEST_F(FlashReadout, AWriteErrorEndsTheReadoutWithReadErrorNeverSuccessful) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  for (std::size_t count : {std::size_t{5}, std::size_t{3000}}) {
    SCOPED_TRACE(count);
    Flash().Erase();
    Flash().Record(sim::FiveQuantitySeries(0, count));
    // The rows go to the file's working name.
    const std::string part = std::string(kFileName) + ".part";
    std::filesystem::remove(kIncompleteName);
    std::filesystem::create_symlink("/dev/full", part);
    ReadSeries();
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "read error");
    EXPECT_TRUE(messages[1].starts_with("stopped at sector 0, block ")) << messages[1];
    EXPECT_TRUE(messages[1].ends_with(kIncompleteName)) << messages[1];
    // The operator learns that the disk, not the logger, failed.
    EXPECT_NE(messages[1].find("cannot write the file: disk full"), std::string::npos)
        << messages[1];
    EXPECT_FALSE(std::filesystem::exists(kFileName));
    if (count == 3000) {
      EXPECT_LT(Requests().size(), 1u + 256 + 96);  // ended early
    }
  }
}

TEST_F(FlashReadout, NoSeriesSelectedSaysSoAndRequestsNothing) {
  f.form->read_flash.Click();
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"no series selected - read the data logger state first"});
  // A state with every sector free lists nothing either.
  f.form->read_info.Click();
  f.ClearWire();
  f.services.Clear();
  f.form->read_flash.Click();
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(f.Wire().empty());
  EXPECT_FALSE(std::filesystem::exists(kFileName));
}

TEST_F(FlashReadout, ADeviceTextWithPathCharactersStillLandsInTheCurrentFolder) {
  Flash().Record(SmallSeries({0x01, 0, 0, 0, 0, 0, 0, 0, 0}, 5));
  f.form->ComboBox1.SetText("../T\x01/\\x");
  ReadSeries();
  EXPECT_EQ(f.form->LastMeasurementFile(), ".._T___x_2026_12_22_10_30_0.txt");
  EXPECT_TRUE(std::filesystem::exists(".._T___x_2026_12_22_10_30_0.txt"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"read successful"});
}

TEST(DisplaySwitch, TogglesBetweenMoistureAndPermittivity) {
  FormFixture f;
  auto& button = f.form->switch_mois_eps;
  button.Click();
  EXPECT_EQ(button.Caption, "Eps");
  EXPECT_EQ(button.Tag, 1);
  button.Click();
  EXPECT_EQ(button.Caption, "M");
  EXPECT_EQ(button.Tag, 0);
  EXPECT_TRUE(f.Wire().empty());
}

}  // namespace
