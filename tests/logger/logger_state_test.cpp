/*
 * Checks how the logger's state reply is decoded and how its table of 32 sectors is turned into a
 * list of recorded series. The tables are built slot by slot with a small helper, walked directly
 * in the first tests and, in the reply tests, put behind a 10-byte head and encoded as hex. The
 * walk starts just below the free slot and goes backwards round the ring, so the newest series
 * comes first.
 */
#include "logger/logger_state.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "link/hex_codec.h"

namespace {

using logger::SectorTable;
using logger::TRecordedSeries;

// A table with every slot free, then the given slots set.
struct Table {
  // Three bytes a slot: the tag, then the fill with its high byte first. A tag of 0xFF marks a
  // free slot, and neighbouring slots with the same tag form one series.
  SectorTable bytes;
  Table() {
    bytes.fill(0);
    for (std::size_t s = 0; s < 32; ++s) bytes[3 * s] = 0xFF;
  }
  Table& Tag(std::size_t first, std::size_t last, std::uint8_t tag) {
    for (std::size_t s = first; s <= last; ++s) bytes[3 * s] = tag;
    return *this;
  }
  Table& Fill(std::size_t slot, std::uint16_t fill) {
    bytes[3 * slot + 1] = static_cast<std::uint8_t>(fill >> 8);
    bytes[3 * slot + 2] = static_cast<std::uint8_t>(fill & 0xFF);
    return *this;
  }
};

struct WalkCase {
  const char* name;
  Table table;
  // Expected for each series: its number with 0 as the newest, its first sector, its size in
  // bytes, the whole blocks of 256 bytes in that size, and the list text.
  std::vector<TRecordedSeries> series;
};

TEST(SectorTableWalk, SeriesNewestFirst) {
  // The size is 65536 for each sector but the newest, plus the fill of that one: three sectors
  // with fill 1000 give 2 * 65536 + 1000 = 132072, and 132072 / 256 rounds down to 515 blocks. In
  // the wrapped ring slot 2 is free, so slots 1 and 0 come first and the walk then continues from
  // 31 down to 3: 28 * 65536 + 2048 = 1837056.
  const WalkCase cases[] = {
      {"all free", Table(), {}},
      {"one series of three sectors",
       Table().Tag(0, 2, 5).Fill(2, 1000),
       {{0, 0, 132072, 515, "0_6.50% "}}},
      {"two series below the free slot",
       Table().Tag(0, 1, 1).Fill(1, 500).Tag(2, 4, 2).Fill(4, 300),
       {{0, 2, 131372, 513, "0_6.47% "}, {1, 0, 66036, 257, "1_3.25% "}}},
      {"wrapped ring: the older series runs on from slot 31",
       Table().Tag(0, 1, 7).Fill(1, 4096).Tag(3, 31, 6).Fill(31, 2048),
       {{0, 0, 69632, 272, "0_3.43% "}, {1, 3, 1837056, 7176, "1_90.42% "}}},
      {"slot 0 free: the walk goes on at slot 31",
       Table().Tag(1, 31, 9).Fill(31, 256),
       {{0, 1, 1966336, 7681, "0_96.79% "}}},
      {"fills of older sectors are ignored",
       Table().Tag(0, 2, 5).Fill(0, 111).Fill(1, 222).Fill(2, 1000),
       {{0, 0, 132072, 515, "0_6.50% "}}},
      // A full table is walked as if a free slot followed slot 31.
      {"no free slot, one series",
       Table().Tag(0, 31, 4).Fill(31, 512),
       {{0, 0, 2032128, 7938, "0_100.03% "}}},
      {"no free slot, two series: the oldest is closed too",
       Table().Tag(0, 15, 1).Fill(15, 20).Tag(16, 31, 2).Fill(31, 10),
       {{0, 16, 983050, 3840, "0_48.39% "}, {1, 0, 983060, 3840, "1_48.39% "}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logger::WalkSectorTable(c.table.bytes), c.series);
  }
}

TEST(SectorTableWalk, ListTextIsComputedInSinglePrecision) {
  // In double this size gives 64.09.
  EXPECT_EQ(logger::SeriesListText(3, 1302154), "3_64.10% ");
  EXPECT_EQ(logger::SeriesListText(12, 0), "12_0.00% ");
}

TEST(SectorTableWalk, ListTextKeepsThePointWhateverTheLocale) {
  // Copied into a string, because a later setlocale call may overwrite the text the pointer refers
  // to.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "pl_PL.UTF-8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      switched = true;
      break;
    }
  const std::string text = logger::SeriesListText(0, 132072);
  // Restored before the skip and the check, so that neither way out leaves the comma locale set
  // for later tests.
  std::setlocale(LC_NUMERIC, before.c_str());
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma is installed";
  EXPECT_EQ(text, "0_6.50% ");
}

// A head of 10 bytes and the 96 of the table give 106 bytes, or 212 hex characters.
std::vector<std::uint8_t> StateText(const std::vector<std::uint8_t>& head,
                                    const SectorTable& table) {
  std::vector<std::uint8_t> bytes = head;
  bytes.insert(bytes.end(), table.begin(), table.end());
  const std::string text = devlink::EncodeHex(bytes);
  return {text.begin(), text.end()};
}

TEST(LoggerStateReply, FieldsFromThe106Bytes) {
  const Table table = Table().Tag(0, 2, 5).Fill(2, 1000);
  // The number and the counter take three bytes each, high byte first: 01 E2 40 is 123456 and 00
  // 01 2C is 300.
  const auto state = logger::ParseLoggerStateReply(
      StateText({0xAA, 0xBB, 0xCC, 0x80, 0x01, 0xE2, 0x40, 0x00, 0x01, 0x2C}, table.bytes));
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->Running());
  EXPECT_EQ(state->RunningFlag, 0x80);
  EXPECT_EQ(state->MeasurementNumber, 123456u);
  EXPECT_EQ(state->SecondCounter, 300u);
  EXPECT_EQ(state->Sectors, table.bytes);
  EXPECT_FALSE(logger::ParseLoggerStateReply(StateText(std::vector<std::uint8_t>(10), table.bytes))
                   ->Running());
}

TEST(LoggerStateReply, ShortOrBadTextIsRejected) {
  auto text = StateText(std::vector<std::uint8_t>(10), Table().bytes);
  ASSERT_EQ(text.size(), 212u);
  // One character short, so the last byte has half its digits and the whole reply is refused.
  EXPECT_FALSE(logger::ParseLoggerStateReply(std::span(text).first(211)));
  text[211] = 'f';
  EXPECT_FALSE(logger::ParseLoggerStateReply(text));
  text[211] = ':';  // passes the digit rule
  EXPECT_TRUE(logger::ParseLoggerStateReply(text));
}

}  // namespace
