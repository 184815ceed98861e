// The readout procedure on the in-memory line with the simulated logger:
// where it starts, what ends it, and what it hands its sink.
#include "logger/flash_readout.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/link_fixture.h"

namespace {

using logger::ReadoutStatus;
using logger::TBlockAddress;
using logger::TReadoutRequest;
using logger::TReadoutResult;

// Every row as text ("<time> q:word ..."), every head line's masks; a
// store that fails once `good_rows` rows are in.
class RowSink final : public logger::TReadoutSink {
 public:
  // Keeps the masks of each head line in call order, so a test can check both how many were
  // written and what they held.
  void WriteHeadLine(const logger::TChannelMasks& masks) override { heads.push_back(masks); }
  // Assigns instead of appending, so the text of a row that was never ended is dropped when the
  // next one begins.
  void TimeField(std::uint32_t t) override { row_ = std::to_string(t); }
  void ValueField(int q, std::uint16_t w) override {
    row_ += " " + std::to_string(q) + ":" + std::to_string(w);
  }
  void EndRow() override {
    rows.push_back(row_);
    row_.clear();
  }
  // The count is checked after a row is in: with good_rows = 3 this still holds at 3 rows and
  // turns false once the fourth has been ended.
  bool Good() const override { return rows.size() <= good_rows; }
  bool Flush() override { return Good(); }

  std::vector<std::string> rows;
  std::vector<logger::TChannelMasks> heads;
  // At the largest std::size_t the sink never reports a failure; a test lowers it to provoke one.
  std::size_t good_rows = std::numeric_limits<std::size_t>::max();

 private:
  // The row under way. It reaches rows only through EndRow, so a record cut off by an early end of
  // the readout is not counted there.
  std::string row_;
};

// One simulated logger, its line and a sink. The tests make a new one for each readout, so
// recorded data, injected faults, logged requests and rows do not carry over.
struct Readout : testing_support::LinkFixture {
  TReadoutResult Read(const TReadoutRequest& request, const logger::TReadoutHooks& hooks = {}) {
    return logger::ReadFlash(link, request, sink, hooks);
  }
  RowSink sink;
};

// Records of `length` words, from word 5 of block 0 on, that begin before
// block `block` of their sector.
std::size_t RecordsBegunBefore(std::size_t length, std::size_t block) {
  // With length 15 and block 1 the starts are 5, 20, ... 125, all below 128, which gives 9: eight
  // whole records and one that runs on into block 1. A record starting exactly at the block's
  // first word is not counted, as for block 10, where the 86th start is word 1280 and the result
  // is 85. Block 0 gives 0.
  std::size_t count = 0;
  for (std::size_t word = logger::kFirstRecordWord; word < block * logger::kBlockWords;
       word += length)
    ++count;
  return count;
}

TEST(FlashReadoutFromABlock, GivesTheRowsOfAFullReadoutFromTheFirstRecordBegunInTheBlock) {
  // Records of 15 words, 2184 to a sector.
  const sim::SimSeries series = sim::FiveQuantitySeries(0);
  const std::size_t length = logger::TFlashSectorHeader::FromMasks(series.masks).RecordLength;
  ASSERT_EQ(length, 15u);
  // A record that does not fit a sector starts the next one.
  const std::size_t per_sector =
      (logger::kBlocksPerSector * logger::kBlockWords - logger::kFirstRecordWord) / length;
  Readout full;
  full.device.flash.Record(series);
  ASSERT_EQ(full.Read({}).Status, logger::ReadoutEnd::end_mark);
  ASSERT_EQ(full.sink.rows.size(), series.records.size());

  struct Case {
    const char* name;
    TBlockAddress start;
  };
  const std::vector<Case> cases = {
      {"inside a record", {0, 1}},
      {"where a record begins with the block", {0, 10}},
      {"in the middle of the sector", {0, 100}},
      {"in the sector's last block", {0, 255}},
      {"in the second sector", {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Readout part;
    part.device.flash.Record(series);
    const TReadoutResult result = part.Read({c.start.Sector, c.start.Block});
    EXPECT_EQ(result.Status, logger::ReadoutEnd::end_mark);
    const std::size_t skipped =
        c.start.Sector * per_sector + RecordsBegunBefore(length, c.start.Block);
    const std::vector<std::string> from_there(full.sink.rows.begin() + static_cast<long>(skipped),
                                              full.sink.rows.end());
    EXPECT_EQ(part.sink.rows, from_there);
    EXPECT_EQ(result.RowsWritten, part.sink.rows.size());
    EXPECT_EQ(part.sink.heads, (std::vector<logger::TChannelMasks>{series.masks}));
    // Block 0 first for the header, then on from the start block.
    const auto requests = part.Payloads("RR");
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0], "");
    EXPECT_EQ(requests[1], logger::BlockRequestText({c.start.Sector, 0}));
    EXPECT_EQ(requests[2], logger::BlockRequestText(c.start));
    EXPECT_EQ(result.BlocksRead, requests.size() - 1);
  }
}

TEST(FlashReadoutFromABlock, AnEndMarkInBlockZeroEndsItBeforeTheStart) {
  Readout r;
  sim::SimSeries series = sim::FiveQuantitySeries(0, 5);
  r.device.flash.Record(series);
  const TReadoutResult result = r.Read({0, 7});
  EXPECT_EQ(result.Status, logger::ReadoutEnd::end_mark);
  EXPECT_EQ(result.At, (TBlockAddress{0, 0}));
  EXPECT_TRUE(r.sink.rows.empty());
  EXPECT_EQ(r.Payloads("RR"), (std::vector<std::string>{"", "0000"}));
}

TEST(FlashReadoutFromBlockZero, WalksTheSeriesAndRunsOnIntoTheNewerOnes) {
  Readout r;
  const sim::SimSeries older = sim::FiveQuantitySeries(30, 2 * 2184);
  const sim::SimSeries newer = sim::FiveQuantitySeries(0, 10);
  r.device.flash.Record(older);
  r.device.flash.Record(newer);
  const TReadoutResult result = r.Read({30, 0});
  EXPECT_EQ(result.Status, logger::ReadoutEnd::end_mark);
  EXPECT_EQ(result.At, (TBlockAddress{0, 1}));  // 10 + 10 * 30 bytes end in block 1
  EXPECT_EQ(result.BlocksRead, 2u * 256 + 2);
  EXPECT_EQ(r.sink.rows.size(), older.records.size() + newer.records.size());
  EXPECT_EQ(r.sink.heads.size(), 1u);  // from the first sector's header alone
}

// Each way a readout ends, with where it stopped and what it had read.
TEST(FlashReadoutEnd, EachStatusWithWhereItStopped) {
  struct Case {
    const char* name;
    std::function<void(Readout&)> setup;
    TReadoutRequest request;
    ReadoutStatus status;
    TBlockAddress at;
    std::size_t blocks_read;
  };
  int asked = 0;
  logger::TReadoutHooks cancel_third;
  cancel_third.cancel = [&asked] { return ++asked == 3; };
  const std::vector<Case> cases = {
      {"end mark", [](Readout&) {}, {}, logger::ReadoutEnd::end_mark, {0, 4}, 5},
      {"silent from block 2",
       [](Readout& r) { r.device.flash.faults.silent_after_blocks = 2; },
       {},
       devlink::Outcome::no_answer,
       {0, 2},
       2},
      {"every reply a byte short",
       [](Readout& r) { r.device.faults.short_by = 1; },
       {},
       devlink::Outcome::short_reply,
       {0, 0},
       0},
      {"a bad digit in block 1",
       [](Readout& r) { r.device.flash.faults.bad_digit_block = 1; },
       {},
       devlink::Outcome::garbled_reply,
       {0, 1},
       1},
      {"a store full after 3 rows",
       [](Readout& r) { r.sink.good_rows = 3; },
       {},
       logger::ReadoutEnd::write_failed,
       {0, 0},
       1},
      {"one sector at most",
       [](Readout&) {},
       {0, 0, 1},
       logger::ReadoutEnd::no_end_mark,
       {1, 0},
       256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Readout r;
    // 40 records of 15 words: block 4 holds the end of the data.
    r.device.flash.Record(
        sim::FiveQuantitySeries(0, c.status == logger::ReadoutEnd::no_end_mark ? 3000 : 40));
    c.setup(r);
    const TReadoutResult result = r.Read(c.request);
    EXPECT_EQ(result.Status, c.status);
    EXPECT_EQ(result.At, c.at);
    EXPECT_EQ(result.BlocksRead, c.blocks_read);
    EXPECT_EQ(result.RowsWritten, r.sink.rows.size());
  }
  // Cancelled when the check says so, before the block it would have read.
  Readout r;
  r.device.flash.Record(sim::FiveQuantitySeries(0, 40));
  const TReadoutResult result = r.Read({}, cancel_third);
  EXPECT_EQ(result.Status, devlink::Outcome::cancelled);
  EXPECT_EQ(result.At, (TBlockAddress{0, 3}));
  EXPECT_EQ(result.BlocksRead, 3u);
  EXPECT_EQ(r.sink.rows.size(), RecordsBegunBefore(15, 3) - 1);  // the one under way is not ended
}

TEST(FlashReadoutHooks, CancelIsAskedOnlyBetweenBlocksAndNothingIsRequestedAfterIt) {
  Readout r;
  r.device.flash.Record(sim::FiveQuantitySeries(0, 40));
  std::vector<std::string> seen;
  logger::TReadoutHooks hooks;
  hooks.opened = [&](std::uint32_t sent) { seen.push_back("opened " + std::to_string(sent)); };
  hooks.block = [&](TBlockAddress at) { seen.push_back("block " + logger::BlockRequestText(at)); };
  hooks.replied = [&](std::uint32_t n) { seen.push_back("replied " + std::to_string(n)); };
  hooks.cancel = [&] {
    seen.push_back("cancel?");
    return seen.size() > 6;
  };
  EXPECT_EQ(r.Read({}, hooks).Status, devlink::Outcome::cancelled);
  EXPECT_EQ(seen, (std::vector<std::string>{"opened 26", "block 0000", "replied 512", "cancel?",
                                            "block 0001", "replied 512", "cancel?"}));
  EXPECT_EQ(r.Payloads("RR"), (std::vector<std::string>{"", "0000", "0001"}));
}

}  // namespace

namespace {

// The readout's step, as the sync drives it: one opening frame, then the
// blocks the caller asks for, in its order.
TEST(FlashReadoutBlockByBlock, OpensOnceThenFetchesTheBlocksTheCallerChooses) {
  Readout r;
  const sim::SimSeries series = sim::FiveQuantitySeries(0, 600);
  r.device.flash.Record(series);
  logger::TFlashReadout readout(r.link);
  readout.Open();
  logger::TFlashBlock later;
  logger::TFlashBlock first;
  EXPECT_EQ(readout.Fetch({0, 5}, later), devlink::Outcome::ok);
  EXPECT_EQ(readout.Fetch({0, 0}, first), devlink::Outcome::ok);
  EXPECT_EQ(logger::TFlashSectorHeader::FromBlock(first).Masks, series.masks);
  EXPECT_EQ(r.Payloads("RR"), (std::vector<std::string>{"", "0005", "0000"}));
  EXPECT_EQ(readout.BlocksRead(), 2u);

  r.device.faults.silent = true;
  EXPECT_EQ(readout.Fetch({0, 1}, later), devlink::Outcome::no_answer);
  EXPECT_EQ(readout.BlocksRead(), 2u);
}

}  // namespace
