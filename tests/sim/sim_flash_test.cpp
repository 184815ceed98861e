// The simulated flash: its image, its sector table and its answers.
#include <gtest/gtest.h>

#include "link/command_frame.h"
#include "link/hex_codec.h"
#include "logger/logger_state.h"
#include "port/bytes.h"
#include "sim/sim_bus.h"
#include "sim/sim_flash.h"

namespace {

using sim::SimFlash;
using sim::SimSeries;

std::uint16_t WordAt(std::span<const std::uint8_t> block, std::size_t i) {
  return static_cast<std::uint16_t>(block[2 * i] << 8 | block[2 * i + 1]);
}

TEST(SimFlash, StartsErasedWithAFreeTable) {
  SimFlash flash;
  for (std::uint8_t b : flash.Block(31, 255)) EXPECT_EQ(b, 0xFF);
  const auto table = flash.SectorTable();
  for (std::size_t s = 0; s < 32; ++s) EXPECT_EQ(table[3 * s], 0xFF);
}

TEST(SimFlash, WritesHeaderThenRecordsAcrossBlocks) {
  SimSeries series;
  series.masks = {0x01, 0x02, 0, 0, 0, 0, 0, 0, 0};  // 4 words a record
  series.first_sector = 3;
  for (std::uint32_t i = 0; i < 40; ++i)
    series.records.push_back({0x00010000 + i, {static_cast<std::uint16_t>(100 + i), 2732}});
  SimFlash flash;
  EXPECT_EQ(flash.Record(series), 1);
  const auto block0 = flash.Block(3, 0);
  EXPECT_EQ(block0[0], 0);  // the tag
  EXPECT_EQ(block0[1], 0x01);
  EXPECT_EQ(block0[2], 0x02);
  EXPECT_EQ(WordAt(block0, 5), 1);
  EXPECT_EQ(WordAt(block0, 6), 0);
  EXPECT_EQ(WordAt(block0, 7), 100);
  EXPECT_EQ(WordAt(block0, 8), 2732);
  // Record 30 starts at word 5 + 120 = 125 and runs into block 1.
  EXPECT_EQ(WordAt(block0, 127), 100 + 30);
  EXPECT_EQ(WordAt(flash.Block(3, 1), 0), 2732);
  // After the last record: erased.
  EXPECT_EQ(WordAt(flash.Block(3, 1), 37), 0xFFFF);
  const auto table = flash.SectorTable();
  EXPECT_EQ(table[9], 0);
  const std::uint32_t fill = table[10] << 8 | table[11];
  EXPECT_EQ(fill, 10u + 40 * 8);
  EXPECT_EQ(table[12], 0xFF);
}

TEST(SimFlash, TheFiveQuantitySeriesSpansTwoSectorsAndTheTableListsIt) {
  SimFlash flash;
  const SimSeries series = sim::FiveQuantitySeries(0);
  EXPECT_EQ(flash.Record(series), 2);
  const auto header = logger::TFlashSectorHeader::FromMasks(series.masks);
  EXPECT_EQ(header.RecordLength, 15);
  for (int q = 0; q < 5; ++q) EXPECT_NE(series.masks[q], 0);
  // The second sector has its own header and starts with the next record.
  const auto second = flash.Block(1, 0);
  EXPECT_EQ(second[1], 0x0F);
  const std::size_t per_sector = (65536 - 10) / 30;
  EXPECT_EQ(static_cast<std::uint32_t>(WordAt(second, 5) << 16 | WordAt(second, 6)),
            series.records[per_sector].time);
  // Block 255 of the first sector ends in erased words.
  EXPECT_EQ(WordAt(flash.Block(0, 255), 127), 0xFFFF);
  const auto listed = logger::WalkSectorTable(flash.SectorTable());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].FirstSector, 0);
  EXPECT_EQ(listed[0].SizeBytes, 65536u + 10 + (3000 - per_sector) * 30);
}

TEST(SimFlash, OlderSeriesBeforeNewerOnesGetTheirOwnTags) {
  SimFlash flash;
  flash.Record(sim::FiveQuantitySeries(30));
  SimSeries newer;
  newer.masks = {0x01, 0, 0, 0, 0, 0, 0, 0, 0};
  newer.records = {{1, {5}}};
  newer.first_sector = 0;
  flash.Record(newer);
  const auto listed = logger::WalkSectorTable(flash.SectorTable());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].FirstSector, 0);
  EXPECT_EQ(listed[0].SizeBytes, 10u + 6);
  EXPECT_EQ(listed[1].FirstSector, 30);
}

TEST(SimFlash, ACutRecordFillsTheSectorToItsLastWord) {
  SimSeries series;
  series.masks = {0x07, 0, 0, 0, 0, 0, 0, 0, 0};  // 5 words, 10 bytes
  series.cut_records_at_sector_end = true;
  // (65536 - 10) / 10 = 6552 whole records, then 3 words of the next.
  for (std::uint32_t i = 0; i < 6554; ++i) series.records.push_back({i, {1, 2, 3}});
  SimFlash flash;
  EXPECT_EQ(flash.Record(series), 2);
  const auto last = flash.Block(0, 255);
  EXPECT_EQ(WordAt(last, 125), 0);
  EXPECT_EQ(WordAt(last, 126), 6552);
  EXPECT_EQ(WordAt(last, 127), 1);
  const auto next = flash.Block(1, 0);
  EXPECT_EQ(WordAt(next, 6), 6553);
}

TEST(SimFlash, AnswersBlockRequestsButNotTheLoneOpeningFrame) {
  sim::SimBus bus;
  auto& device = bus.AddDevice(254, "T12345FE");
  device.flash.Record(sim::FiveQuantitySeries(0));
  struct Collect final : sim::SimResponder {
    void Send(const std::string& bytes, std::int64_t) override { replies.push_back(bytes); }
    std::vector<std::string> replies;
  } out;
  const devlink::TCommandFrame frame(254, "RR");
  const std::string payload = "0101";
  bus.Receive(frame.Bytes(), 0, out, 0);
  bus.Receive(frame.Bytes(), 0, out, 0);
  bus.Receive(port::AsBytes(payload), 0, out, 0);
  ASSERT_EQ(out.replies.size(), 1u);
  EXPECT_EQ(out.replies[0], devlink::EncodeHex(device.flash.Block(1, 1)));
}

TEST(SimFlash, FaultsGiveABadDigitOrSilence) {
  SimFlash flash;
  flash.faults.bad_digit_block = 0x0102;
  flash.faults.silent_after_blocks = 2;
  EXPECT_FALSE(logger::DecodeFlashBlock(port::AsBytes(flash.Answer(1, 1))).Error);
  const std::string bad = flash.Answer(1, 2);
  EXPECT_TRUE(logger::DecodeFlashBlock(port::AsBytes(bad)).Error);
  EXPECT_EQ(flash.Answer(1, 3), "");
}

}  // namespace
