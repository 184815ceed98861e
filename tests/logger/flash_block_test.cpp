// The block decoder, the sector header and the record walker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/hex_codec.h"
#include "logger/flash_block.h"
#include "port/bytes.h"

namespace {

using logger::TFlashBlock;
using logger::TFlashSectorHeader;
using logger::TRecordWalker;

// Every sink call as text: "t<time>", "q<quantity>=<word>", "|" for a row end.
class Trace final : public logger::TRecordSink {
 public:
  void TimeField(std::uint32_t t) override { calls.push_back("t" + std::to_string(t)); }
  void ValueField(int q, std::uint16_t w) override {
    calls.push_back("q" + std::to_string(q) + "=" + std::to_string(w));
  }
  void EndRow() override { calls.push_back("|"); }
  std::vector<std::string> calls;
};

TFlashBlock BlockOfWords(const std::vector<std::uint16_t>& words, std::size_t from = 0) {
  TFlashBlock block;
  block.Bytes.fill(0xFF);
  for (std::size_t i = 0; i < words.size(); ++i) {
    block.Bytes[2 * (from + i)] = static_cast<std::uint8_t>(words[i] >> 8);
    block.Bytes[2 * (from + i) + 1] = static_cast<std::uint8_t>(words[i]);
  }
  return block;
}

TEST(FlashBlock, DecodesPairsHighHalfFirstAndFindsTheEndMark) {
  std::string text(logger::kBlockChars, 'F');
  text.replace(0, 6, "0A:0B3");
  const TFlashBlock block = logger::DecodeFlashBlock(port::AsBytes(text));
  EXPECT_FALSE(block.Error);
  EXPECT_EQ(block.Bytes[0], 0x0A);
  EXPECT_EQ(block.Bytes[1], 48);  // ":" passes the digit rule as 3: ":0" is 48
  EXPECT_EQ(block.Bytes[2], 0xB3);
  EXPECT_EQ(block.Word(0), 0x0A30);
  EXPECT_TRUE(block.HasEndMark());
  text[511] = 'E';
  EXPECT_FALSE(logger::DecodeFlashBlock(port::AsBytes(text)).HasEndMark());
}

TEST(FlashBlock, ACharacterOutsideTheDigitRuleSetsTheErrorFlag) {
  for (char bad : {'a', ' ', 'G', '\0', '/'}) {
    std::string text(logger::kBlockChars, '0');
    text[300] = bad;
    EXPECT_TRUE(logger::DecodeFlashBlock(port::AsBytes(text)).Error) << int(bad);
  }
}

TEST(FlashSectorHeader, CountsTheMaskBitsIntoTheRecordLength) {
  TFlashBlock block = BlockOfWords({});
  block.Bytes.fill(0);
  block.Bytes[0] = 0x77;  // not a mask
  block.Bytes[1] = 0x05;
  block.Bytes[2] = 0x01;
  block.Bytes[9] = 0x80;
  const auto header = TFlashSectorHeader::FromBlock(block);
  EXPECT_EQ(header.Masks, (logger::TChannelMasks{5, 1, 0, 0, 0, 0, 0, 0, 0x80}));
  EXPECT_EQ(header.ChannelCounts, (logger::TChannelMasks{2, 1, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(header.RecordLength, 6);
  // An erased sector: every mask 0xFF.
  EXPECT_EQ(TFlashSectorHeader::FromBlock(BlockOfWords({})).RecordLength, 74);
}

TEST(RecordWalker, PassesValuesInQuantityAndBitOrderAndEndsEachRow) {
  // Quantity 1 with two channels, quantity 3 with one: 5 words a record.
  const auto header = TFlashSectorHeader::FromMasks({0x05, 0, 0x10, 0, 0, 0, 0, 0, 0});
  Trace trace;
  TRecordWalker walker;
  walker.StartSector(header, trace);
  walker.Walk(BlockOfWords({1, 2, 10, 11, 12, 0, 7, 20, 21, 22}, 5), 5, trace);
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"t65538", "q1=10", "q1=11", "q3=12", "|", "t7",
                                                   "q1=20", "q1=21", "q3=22", "|"}));
}

TEST(RecordWalker, ARecordRunsOnIntoTheNextBlock) {
  const auto header = TFlashSectorHeader::FromMasks({0x03, 0x01, 0, 0, 0, 0, 0, 0, 0});
  Trace trace;
  TRecordWalker walker;
  walker.StartSector(header, trace);
  std::vector<std::uint16_t> words(123, 0);
  // Records of 5 words from word 5: 24 whole ones, then 3 words of the 25th.
  words[120] = 0;
  words[121] = 99;
  words[122] = 1000;
  walker.Walk(BlockOfWords(words, 5), 5, trace);
  trace.calls.erase(trace.calls.begin(), trace.calls.begin() + 24 * 5);
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"t99", "q1=1000"}));
  walker.Walk(BlockOfWords({1001, 2000}), 0, trace);
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"t99", "q1=1000", "q1=1001", "q2=2000", "|"}));
}

TEST(RecordWalker, AnErasedTimeHighEndsTheDataOfTheSector) {
  const auto header = TFlashSectorHeader::FromMasks({0x01, 0, 0, 0, 0, 0, 0, 0, 0});
  Trace trace;
  TRecordWalker walker;
  walker.StartSector(header, trace);
  walker.Walk(BlockOfWords({0, 5, 300}, 5), 5, trace);
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"t5", "q1=300", "|"}));
  // Later blocks of the sector, whatever they hold, write nothing.
  walker.Walk(BlockOfWords({0, 6, 301}), 0, trace);
  EXPECT_EQ(trace.calls.size(), 3u);
  // The next sector starts afresh.
  walker.StartSector(header, trace);
  walker.Walk(BlockOfWords({0, 8, 302}, 5), 5, trace);
  EXPECT_EQ(trace.calls.back(), "|");
  EXPECT_EQ(trace.calls.size(), 6u);
}

TEST(RecordWalker, AHeaderWithoutBitsGivesRowsOfTheTimeAlone) {
  const auto header = TFlashSectorHeader::FromMasks({});
  Trace trace;
  TRecordWalker walker;
  walker.StartSector(header, trace);
  walker.Walk(BlockOfWords({0, 1, 0, 2}, 5), 5, trace);
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"t1", "|", "t2", "|"}));
}

TEST(RecordWalker, ARowOpenAtTheSectorEndIsEndedThere) {
  const auto header = TFlashSectorHeader::FromMasks({0x0F, 0, 0, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* name;
    std::size_t words_of_the_cut_record;
    std::vector<std::string> tail;  // calls of the cut record and the next sector's
  };
  const std::vector<Case> cases = {
      {"cut after two values",
       4,
       {"t7", "q1=1", "q1=2", "|", "t9", "q1=5", "q1=5", "q1=5", "q1=5", "|"}},
      {"cut after the time", 2, {"t7", "|", "t9", "q1=5", "q1=5", "q1=5", "q1=5", "|"}},
      {"cut after the time high", 1, {"t9", "q1=5", "q1=5", "q1=5", "q1=5", "|"}},
  };
  for (const auto& c : cases) {
    Trace trace;
    TRecordWalker walker;
    walker.StartSector(header, trace);
    // The sector's last words begin a record of 6 words.
    const std::vector<std::uint16_t> record = {0, 7, 1, 2, 3, 4};
    const std::vector<std::uint16_t> cut(
        record.begin(), record.begin() + static_cast<long>(c.words_of_the_cut_record));
    const std::size_t start = logger::kBlockWords - cut.size();
    walker.Walk(BlockOfWords(cut, start), start, trace);
    walker.StartSector(header, trace);
    walker.Walk(BlockOfWords({0, 9, 5, 5, 5, 5}, 5), 5, trace);
    EXPECT_EQ(trace.calls, c.tail) << c.name;
  }
}

TEST(RecordPhase, WhereTheWalkStandsAtABlockFollowsFromTheRecordLength) {
  struct Case {
    std::size_t length;
    std::size_t block;
    std::size_t phase;       // words of the record under way before the block
    std::size_t first_word;  // where the first record in the block begins
  };
  const std::vector<Case> cases = {
      {15, 1, 3, 12},                   // 123 words after the header: 8 records and 3 words
      {15, 10, 0, 0},                   // 1275 words: 85 whole records, one begins at word 0
      {2, 1, 1, 1},                     // time-only records
      {2, 2, 1, 1},     {41, 1, 0, 0},  // three records fill block 0 exactly
      {74, 1, 49, 25},                  // the longest record
      {74, 255, 1, 73},                 // the sector's last block
      {5, 1, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << ", block " << c.block);
    EXPECT_EQ(logger::PhaseAtBlock(c.length, c.block), c.phase);
    EXPECT_EQ(logger::FirstRecordWord(c.length, c.block), c.first_word);
  }
  // Block 0: the records begin after the header, whatever their length.
  for (std::size_t length : {2u, 15u, 74u}) EXPECT_EQ(logger::FirstRecordWord(length, 0), 5u);
}

TEST(RecordWalker, AWalkFromABlockSkipsTheRecordUnderWayAndBeginsWithTheNext) {
  // Records of 5 words: at block 1, 3 words of one lie before it.
  const auto header = TFlashSectorHeader::FromMasks({0x07, 0, 0, 0, 0, 0, 0, 0, 0});
  Trace trace;
  TRecordWalker walker;
  walker.WalkFromBlock(header, BlockOfWords({40, 41, 0, 9, 1, 2, 3, 0, 10, 4}), 1, trace);
  EXPECT_EQ(trace.calls, (std::vector<std::string>{"t9", "q1=1", "q1=2", "q1=3", "|", "t10", "q1=4",
                                                   "q1=65535", "q1=65535", "|"}));
}

}  // namespace
