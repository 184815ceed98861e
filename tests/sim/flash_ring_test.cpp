// The flash ring as the logger writes it: records appended across blocks
// and sectors, the ring wrapping over the oldest series, and the table the
// logger state reports after each.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "logger/logger_state.h"
#include "sim/flash_ring.h"
#include "sim/sim_flash.h"

namespace {

using sim::FlashImage;

std::uint16_t WordAt(const FlashImage& flash, std::size_t sector, std::size_t block,
                     std::size_t word) {
  const std::size_t at = sector * 65536 + block * 256 + 2 * word;
  return static_cast<std::uint16_t>(flash.bytes[at] << 8 | flash.bytes[at + 1]);
}

bool Erased(const FlashImage& flash, std::size_t sector, std::size_t block) {
  for (std::size_t i = 0; i < 256; ++i)
    if (flash.bytes[sector * 65536 + block * 256 + i] != 0xFF) return false;
  return true;
}

// Record i of a series: time 0x10000 + i, every value 1000 + i.
sim::SimRecord NumberedRecord(std::size_t i, const logger::TChannelMasks& masks) {
  const std::size_t values = logger::TFlashSectorHeader::FromMasks(masks).RecordLength - 2u;
  return {static_cast<std::uint32_t>(0x10000 + i),
          std::vector<std::uint16_t>(values, static_cast<std::uint16_t>(1000 + i))};
}

struct WordAtPlace {
  std::size_t sector, block, word;
  std::uint16_t value;
};

struct RingCase {
  const char* name;
  logger::TChannelMasks masks;
  // Series written one after the other, each (first sector, records), every
  // record appended on its own; the last record appended is the one tried.
  std::vector<std::pair<std::uint8_t, std::size_t>> series;
  // What the table lists afterwards, newest first: (first sector, bytes).
  std::vector<std::pair<std::uint8_t, std::uint32_t>> listed;
  std::vector<WordAtPlace> words;
  std::vector<std::pair<std::size_t, std::size_t>> erased_blocks;
};

constexpr logger::TChannelMasks kThreeWords = {0x01, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr logger::TChannelMasks kFourWords = {0x03, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr logger::TChannelMasks kFifteenWords = {0x0F, 0x0F, 0x03, 0x03, 0x01, 0, 0, 0, 0};
constexpr logger::TChannelMasks kWidest = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Records of 74 words (148 bytes): 442 fit a sector, using 65426 bytes.
constexpr std::size_t kWidestPerSector = 442;

const RingCase kRingCases[] = {
    // 10 header bytes and 41 records of 6 bytes end exactly at the block's end.
    {"ARecordFillsABlock",
     kThreeWords,
     {{0, 41}},
     {{0, 256}},
     {{0, 0, 125, 1}, {0, 0, 126, 40}, {0, 0, 127, 1040}},
     {{0, 1}}},
    // Record 30 (8 bytes) starts at byte 250: its last value is block 1's word 0.
    {"ARecordCrossesABlockBoundary",
     kFourWords,
     {{0, 31}},
     {{0, 258}},
     {{0, 0, 125, 1}, {0, 0, 126, 30}, {0, 0, 127, 1030}, {0, 1, 0, 1030}, {0, 1, 1, 0xFFFF}},
     {}},
    // 2184 records of 30 bytes fill sector 0 to 65530 bytes; the next starts
    // sector 1 after its header, and sector 2 stays erased.
    {"ARecordThatDoesNotFitStartsANewSectorWithItsHeader",
     kFifteenWords,
     {{0, 2185}},
     {{0, 65536 + 10 + 30}},
     {{0, 255, 124, 2183 + 1000},
      {0, 255, 125, 0xFFFF},
      {0, 255, 127, 0xFFFF},
      {1, 0, 0, 0x000F},
      {1, 0, 5, 1},
      {1, 0, 6, 2184},
      {1, 0, 7, 2184 + 1000}},
     {{2, 0}}},
    // From sector 31 the ring goes on at sector 0; sector 1 is free.
    {"TheRingWrapsFromSector31ToSector0",
     kWidest,
     {{31, kWidestPerSector + 1}},
     {{31, 65536 + 10 + 148}},
     {{0, 0, 0, 0x00FF}, {0, 0, 5, 1}, {0, 0, 6, kWidestPerSector}},
     {{1, 0}, {1, 255}}},
    // The older series fills sectors 2 to 31, the newest sector 0; its next
    // sector, 1, erases the sector after it: the older series' first.
    {"AWrapOverwritesTheOldestSeriesFirstSector",
     kWidest,
     {{2, 29 * kWidestPerSector + 1}, {0, kWidestPerSector + 1}},
     {{0, 65536 + 10 + 148}, {3, 28 * 65536 + 10 + 148}},
     {{1, 0, 0, 0x01FF}, {1, 0, 6, kWidestPerSector}, {3, 0, 0, 0x00FF}},
     {{2, 0}, {2, 255}}},
};

class FlashRing : public testing::TestWithParam<RingCase> {};

TEST_P(FlashRing, TheImageAndTheTableAfterTheLastRecord) {
  const RingCase& c = GetParam();
  FlashImage flash;
  std::uint8_t tag = 0;
  for (const auto& [first, count] : c.series) {
    sim::WritePoint at = sim::StartSeries(flash, first, tag++, c.masks);
    for (std::size_t i = 0; i < count; ++i)
      sim::AppendRecord(flash, at, sim::RecordWords(NumberedRecord(i, c.masks), c.masks));
  }
  std::vector<std::pair<std::uint8_t, std::uint32_t>> listed;
  for (const auto& series : logger::WalkSectorTable(flash.table))
    listed.emplace_back(series.FirstSector, series.SizeBytes);
  EXPECT_EQ(listed, c.listed);
  for (const WordAtPlace& w : c.words)
    EXPECT_EQ(WordAt(flash, w.sector, w.block, w.word), w.value)
        << "sector " << w.sector << " block " << w.block << " word " << w.word;
  for (const auto& [sector, block] : c.erased_blocks)
    EXPECT_TRUE(Erased(flash, sector, block)) << "sector " << sector << " block " << block;
  // Where the writing goes on, as the table and the headers tell it.
  const auto newest = sim::NewestWritePoint(flash);
  ASSERT_TRUE(newest.has_value());
  EXPECT_EQ(newest->tag, tag - 1);
  EXPECT_EQ(newest->masks, c.masks);
  EXPECT_EQ(newest->sector, (c.listed.front().first + c.listed.front().second / 65536) % 32);
  EXPECT_EQ(newest->used, c.listed.front().second % 65536);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlashRing, testing::ValuesIn(kRingCases),
                         [](const auto& ring_case) { return std::string(ring_case.param.name); });

TEST(FlashRing, AnErasedFlashHasNoWritePointAndAFullSectorReadsAsFull) {
  FlashImage flash;
  EXPECT_FALSE(sim::NewestWritePoint(flash).has_value());
  // 10921 records of 6 bytes fill a sector to its last byte: the 16-bit fill
  // reads 0xFFFF, and the next record starts the next sector.
  sim::WritePoint at = sim::StartSeries(flash, 0, 0, kThreeWords);
  for (std::size_t i = 0; i < 10921; ++i)
    sim::AppendRecord(flash, at, sim::RecordWords(NumberedRecord(i, kThreeWords), kThreeWords));
  EXPECT_EQ(flash.table[1], 0xFF);
  EXPECT_EQ(flash.table[2], 0xFF);
  auto newest = sim::NewestWritePoint(flash);
  ASSERT_TRUE(newest.has_value());
  EXPECT_EQ(newest->used, 65536u);
  EXPECT_TRUE(sim::AppendRecord(flash, *newest,
                                sim::RecordWords(NumberedRecord(0, kThreeWords), kThreeWords)));
  EXPECT_EQ(newest->sector, 1);
}

TEST(FlashRing, ValuesThatDoNotMatchTheMasksAreRefused) {
  EXPECT_THROW(sim::RecordWords({1, {1, 2}}, kThreeWords), std::invalid_argument);
}

// The recording logger appends to what is on the flash: record by record
// it writes what one series of all the records would be.
TEST(SimFlashAppend, RecordsAppendedOneByOneGiveTheImageOfTheWholeSeries) {
  const sim::SimSeries whole = sim::FiveQuantitySeries(0, 2200);
  sim::SimSeries first = whole;
  first.records.resize(2000);  // the rest crosses into sector 1
  sim::SimFlash recorded;
  recorded.Record(whole);
  sim::SimFlash appended;
  appended.Record(first);
  for (std::size_t i = 2000; i < whole.records.size(); ++i)
    appended.Append(whole.records[i], whole.masks);
  EXPECT_EQ(appended.SectorTable(), recorded.SectorTable());
  for (int sector = 0; sector < 3; ++sector)
    for (int block = 0; block < 256; ++block)
      ASSERT_TRUE(std::ranges::equal(
          appended.Block(static_cast<std::uint8_t>(sector), static_cast<std::uint8_t>(block)),
          recorded.Block(static_cast<std::uint8_t>(sector), static_cast<std::uint8_t>(block))))
          << sector << " " << block;
  EXPECT_EQ(appended.NewestMasks(), whole.masks);
}

TEST(SimFlashAppend, OnAnEmptyFlashASeriesOfTheGivenMasksStartsAtSectorZero) {
  sim::SimFlash flash;
  EXPECT_FALSE(flash.NewestMasks().has_value());
  flash.Append({7, {2732}}, {0, 0x01, 0, 0, 0, 0, 0, 0, 0});
  const auto listed = logger::WalkSectorTable(flash.SectorTable());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].FirstSector, 0);
  EXPECT_EQ(listed[0].SizeBytes, 10u + 6);
  EXPECT_EQ(flash.Block(0, 0)[2], 0x01);
}

}  // namespace
