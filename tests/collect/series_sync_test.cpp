// The sync of a logger's series into the archive on the in-memory line:
// what it reads, what it stores, and how it ends when blocks fail, the
// flash no longer matches the archive, the logger was cleared, the state
// lists absurd sectors, the caller cancels or the ring has wrapped.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "sim/sim_flash.h"
#include "sync_fixture.h"

namespace {

using collect::SyncEnd;
using collect::SyncError;
using collect_test::AsStored;
using collect_test::Spoil;
using collect_test::SyncFixture;
using devlink::Outcome;

constexpr std::size_t kLength = 15;  // words of a five-quantity record
constexpr std::size_t kWordsPerBlock = logger::kBlockWords;

// Flash word (in its sector) where record i of a series begins.
std::size_t RecordWord(std::size_t i) { return logger::kFirstRecordWord + kLength * i; }

// The records of `series` (within its first sector) whose last word lies
// before block `block`.
std::vector<sim::SimRecord> EndingBefore(const sim::SimSeries& series, std::size_t block) {
  std::vector<sim::SimRecord> records;
  for (std::size_t i = 0; i < series.records.size() && RecordWord(i + 1) <= block * kWordsPerBlock;
       ++i)
    records.push_back(series.records[i]);
  return records;
}

std::size_t CountOf(const std::vector<int>& blocks, int block) {
  return static_cast<std::size_t>(std::count(blocks.begin(), blocks.end(), block));
}

// ---- Retries ----

struct RetryCase {
  const char* name;
  Spoil how;
  unsigned times;    // replies of the block spoiled
  unsigned retries;  // --retries
  bool complete;
};

class SyncRetries : public ::testing::TestWithParam<RetryCase> {};

TEST_P(SyncRetries, AskAFailedBlockAgainUpToTheRetriesThenGiveUpKeepingWhatCameBefore) {
  const RetryCase& c = GetParam();
  SyncFixture f;
  const sim::SimSeries series = sim::FiveQuantitySeries(0, 600);
  f.device.flash.Record(series);
  constexpr int kSpoiled = 20;
  f.port->SpoilBlock(kSpoiled, c.how, c.times);

  collect::SyncOptions options;
  options.retries = c.retries;
  const collect::SeriesSync done = f.SyncOne(options);

  const std::vector<int> asked = f.LastSyncBlocks();
  EXPECT_EQ(done.blocks_read, asked.size());
  EXPECT_EQ(CountOf(asked, kSpoiled), 1 + std::min(c.times, c.retries));
  ASSERT_TRUE(done.series);
  if (c.complete) {
    EXPECT_TRUE(done.Complete()) << done.ErrorMessage();
    EXPECT_EQ(f.Stored(*done.series), AsStored(series.records));
    EXPECT_EQ(done.records_new, series.records.size());
  } else {
    EXPECT_EQ(done.error,
              c.how == Spoil::short_reply ? Outcome::short_reply : Outcome::garbled_reply);
    EXPECT_EQ(done.ErrorMessage(), "bad block");
    EXPECT_EQ(f.Stored(*done.series), AsStored(EndingBefore(series, kSpoiled)));
    EXPECT_EQ(done.records_new, EndingBefore(series, kSpoiled).size());
  }
  const archive::SyncLogEntry logged = f.store->SyncLog().back();
  EXPECT_EQ(logged.complete, c.complete);
  EXPECT_EQ(logged.error, c.complete ? "" : "bad block");
  EXPECT_EQ(logged.blocks_read, done.blocks_read);
  EXPECT_EQ(logged.records_new, done.records_new);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SyncRetries,
    ::testing::Values(RetryCase{"ShortBlockOnce", Spoil::short_reply, 1, 2, true},
                      RetryCase{"BadBlockTwice", Spoil::bad_digit, 2, 2, true},
                      RetryCase{"BadBlockBeyondTheRetries", Spoil::bad_digit, 3, 2, false},
                      RetryCase{"ShortBlockWithoutRetries", Spoil::short_reply, 1, 0, false}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- The check of the stored position ----

struct CheckCase {
  const char* name;
  std::size_t appended;  // records the logger adds after the first sync
  // What else happens to the flash: a stored value changed, or the flash
  // erased from the last stored record on.
  enum { none, value_changed, last_record_erased } change;
};

class SyncCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(SyncCheck, ReadsTheStoredPositionsBlockAgainAndGoesOnOnlyWhenItMatches) {
  const CheckCase& c = GetParam();
  SyncFixture f;
  const sim::SimSeries all = sim::FiveQuantitySeries(0, 600 + c.appended);
  sim::SimSeries first = all;
  first.records.resize(600);
  f.device.flash.Record(first);
  const collect::SeriesSync before = f.SyncOne();
  ASSERT_TRUE(before.Complete());
  for (std::size_t i = 600; i < all.records.size(); ++i)
    f.device.flash.Append(all.records[i], all.masks);
  const std::size_t last_word = RecordWord(599);
  auto flash = f.device.flash.Bytes();
  if (c.change == CheckCase::value_changed) flash[2 * (last_word + 3)] ^= 0x01;
  if (c.change == CheckCase::last_record_erased)
    std::fill(flash.begin() + static_cast<std::ptrdiff_t>(2 * last_word),
              flash.begin() + logger::kSectorBytes, 0xFF);

  const collect::SeriesSync done = f.SyncOne();

  ASSERT_EQ(done.series, before.series);
  const std::vector<int> asked = f.LastSyncBlocks();
  const int last_block = static_cast<int>(last_word / kWordsPerBlock);
  // Block 0 names the series, block 0 again gives the readout its header,
  // then the block where the last stored record begins.
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ((std::vector<int>{asked[0], asked[1], asked[2]}), (std::vector<int>{0, 0, last_block}));
  if (c.change == CheckCase::none) {
    EXPECT_TRUE(done.Complete()) << done.ErrorMessage();
    EXPECT_EQ(done.records_new, c.appended);
    EXPECT_EQ(f.Stored(*done.series), AsStored(all.records));
    // Only the blocks that hold new records, besides the three.
    const std::size_t end_block = RecordWord(all.records.size()) / kWordsPerBlock;
    EXPECT_EQ(asked.size(), 3 + end_block - static_cast<std::size_t>(last_block));
  } else {
    EXPECT_EQ(done.error, SyncEnd::archive_mismatch);
    EXPECT_EQ(done.records_new, 0u);
    // The position's count places its last record in its block: the check
    // ends there.
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(f.Stored(*done.series), AsStored(first.records));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SyncCheck,
    ::testing::Values(CheckCase{"NothingNew", 0, CheckCase::none},
                      CheckCase{"ADayMore", 144, CheckCase::none},
                      CheckCase{"AStoredValueChanged", 144, CheckCase::value_changed},
                      CheckCase{"TheLastStoredRecordGone", 0, CheckCase::last_record_erased}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- One readout per series ----

// Whatever the archive holds of a series, its sync reads it in one readout
// (one opening frame) when no block fails: named, placed, checked and
// stored on the way.
TEST(SyncReadouts, OnePerSeriesWhenNothingFails) {
  struct Case {
    const char* name;
    bool synced_before;    // a first sync of the 600 records
    std::size_t appended;  // records added after it
    bool all_series;       // two series, both synced
    std::size_t readouts;
  };
  for (const Case& c :
       {Case{"ANewSeries", false, 0, false, 1}, Case{"NothingNew", true, 0, false, 1},
        Case{"ADayMore", true, 144, false, 1}, Case{"TwoNewSeries", false, 0, true, 2}}) {
    SCOPED_TRACE(c.name);
    SyncFixture f;
    const sim::SimSeries all = sim::FiveQuantitySeries(0, 600 + c.appended);
    sim::SimSeries first = all;
    first.records.resize(600);
    f.device.flash.Record(first);
    if (c.all_series) f.device.flash.Record(sim::FiveQuantitySeries(1, 100, 196000000));
    if (c.synced_before) {
      ASSERT_TRUE(f.SyncOne().Complete());
    }
    for (std::size_t i = 600; i < all.records.size(); ++i)
      f.device.flash.Append(all.records[i], all.masks);
    collect::SyncOptions options;
    options.all_series = c.all_series;

    const collect::LoggerSync done = f.SyncLogger(options);

    for (const collect::SeriesSync& series : done.series)
      EXPECT_TRUE(series.Complete()) << series.ErrorMessage();
    EXPECT_EQ(f.LastSyncReadouts(), c.readouts);
  }
}

TEST(SyncReadouts, OneForAWrappedRingFoundByItsStoredPosition) {
  SyncFixture f;
  const sim::SimSeries layout = sim::FiveQuantitySeries(0, 0);
  for (std::size_t i = 0; i < 69000; ++i) {
    const auto time = 331300800 + static_cast<std::uint32_t>(60 * i);
    f.device.flash.Append({time, f.device.site.Values(layout.masks, time)}, layout.masks);
    // The first sync while the series still starts in sector 0.
    if (i + 1 == 3000) {
      ASSERT_TRUE(f.SyncOne().Complete());
    }
  }
  ASSERT_EQ(logger::WalkSectorTable(f.device.flash.SectorTable()).front().FirstSector, 1);

  EXPECT_TRUE(f.SyncOne().Complete());
  EXPECT_EQ(f.LastSyncReadouts(), 1u);
}

// ---- A clock set back ----

TEST(SyncOfASetBackClock, StoresEachRecordOnceWhereverTheLastSyncStopped) {
  // After record 40 the clock goes back an hour: the next six records
  // repeat the times, and so the values, of the six before, and many
  // blocks hold both records of a time.
  constexpr std::size_t kRecords = 60;
  constexpr std::size_t kSetBackAfter = 40;
  const sim::SimSeries layout = sim::FiveQuantitySeries(0, 0);
  const sim::FieldSite site;
  std::vector<sim::SimRecord> written;
  for (std::size_t i = 0; i < kRecords; ++i) {
    const std::size_t tick = i < kSetBackAfter ? i : i - 6;
    const auto time = 200000000 + static_cast<std::uint32_t>(600 * tick);
    written.push_back({time, site.Values(layout.masks, time)});
  }
  for (std::size_t stored = 1; stored < kRecords; ++stored) {
    SCOPED_TRACE("first sync of " + std::to_string(stored) + " records");
    SyncFixture f;
    for (std::size_t i = 0; i < stored; ++i) f.device.flash.Append(written[i], layout.masks);
    ASSERT_TRUE(f.SyncOne().Complete());
    for (std::size_t i = stored; i < kRecords; ++i) f.device.flash.Append(written[i], layout.masks);

    const collect::SeriesSync done = f.SyncOne();

    ASSERT_TRUE(done.Complete()) << done.ErrorMessage();
    EXPECT_EQ(done.records_new, kRecords - stored);
    const std::vector<archive::Record> archived = f.Stored(*done.series);
    EXPECT_EQ(archived.size(), kRecords);
    EXPECT_TRUE(archived == AsStored(written)) << "not the flash's records in its order";
  }
}

// ---- A cleared logger ----

TEST(SyncOfAClearedLogger, StartsANewSeriesAndKeepsTheOldOne) {
  SyncFixture f;
  const sim::SimSeries old_series = sim::FiveQuantitySeries(0, 600);
  f.device.flash.Record(old_series);
  const collect::SeriesSync old_sync = f.SyncOne();
  // Cleared, then recording anew from the same sector, later.
  f.device.flash.Erase();
  const sim::SimSeries new_series =
      sim::FiveQuantitySeries(0, 400, old_series.records.back().time + 86400);
  f.device.flash.Record(new_series);

  const collect::SeriesSync new_sync = f.SyncOne();

  ASSERT_TRUE(new_sync.Complete()) << new_sync.ErrorMessage();
  ASSERT_TRUE(new_sync.series && old_sync.series);
  EXPECT_NE(*new_sync.series, *old_sync.series);
  EXPECT_EQ(new_sync.first_time, new_series.records.front().time);
  EXPECT_EQ(f.Stored(*old_sync.series), AsStored(old_series.records));
  EXPECT_EQ(f.Stored(*new_sync.series), AsStored(new_series.records));
  EXPECT_EQ(f.store->ListSeries().size(), 2u);
}

// ---- Absurd sector tables ----

struct TableCase {
  const char* name;
  std::vector<std::pair<int, int>> slots;  // sector, tag; the others free
  std::uint16_t fill;                      // of every used slot
  bool flash_holds_series;                 // the 3000 records from sector 0
  std::set<int> sectors_read;              // the only sectors it may ask for
  std::size_t records;                     // stored
};

class SyncOfAbsurdTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(SyncOfAbsurdTables, ReadOnlyTheListedSectorsAndEnd) {
  const TableCase& c = GetParam();
  SyncFixture f;
  const sim::SimSeries series = sim::FiveQuantitySeries(0);
  if (c.flash_holds_series) f.device.flash.Record(series);
  std::array<std::uint8_t, 96> table;
  table.fill(0xFF);
  for (const auto& [sector, tag] : c.slots) {
    table[3 * sector] = static_cast<std::uint8_t>(tag);
    table[3 * sector + 1] = static_cast<std::uint8_t>(c.fill >> 8);
    table[3 * sector + 2] = static_cast<std::uint8_t>(c.fill & 0xFF);
  }
  f.device.logger.sector_table = table;

  const collect::SeriesSync done = f.SyncOne();

  EXPECT_TRUE(done.Complete()) << done.ErrorMessage();
  for (int block : f.LastSyncBlocks()) EXPECT_TRUE(c.sectors_read.contains(block / 256)) << block;
  const std::size_t stored = done.series ? f.Stored(*done.series).size() : 0;
  EXPECT_EQ(stored, c.records);
  EXPECT_EQ(done.records_total, c.records);
}

std::vector<std::pair<int, int>> EverySlot(int tag) {
  std::vector<std::pair<int, int>> slots;
  for (int s = 0; s < 32; ++s) slots.emplace_back(s, tag);
  return slots;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SyncOfAbsurdTables,
    ::testing::Values(
        // No free slot: one series over the whole ring; the data ends in sector 1.
        TableCase{"EverySlotOneSeries", EverySlot(0), 0x0100, true, {0, 1}, 3000},
        // A series listed where the flash is erased: nothing to name it by.
        TableCase{"ASeriesOnErasedFlash", {{31, 3}}, 0x0400, false, {31}, 0},
        // The state lists one sector, the data goes on into the next.
        TableCase{"ShorterThanItsData", {{0, 1}}, 0x0200, true, {0}, 2184},
        // Fills past a sector's size.
        TableCase{"FillsPastTheSector", {{0, 1}, {1, 1}}, 0xFFFF, true, {0, 1}, 3000}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Cancel, silence, a gone line ----

TEST(SyncInterrupted, KeepsWhatCameAndTheNextSyncGivesTheSameArchiveAsOneUnbroken) {
  const sim::SimSeries series = sim::FiveQuantitySeries(0);
  SyncFixture unbroken;
  unbroken.device.flash.Record(series);
  const collect::SeriesSync whole = unbroken.SyncOne();
  ASSERT_TRUE(whole.Complete());

  struct Case {
    const char* name;
    std::function<collect::SyncHooks(SyncFixture&)> break_it;
    SyncError error;
    const char* message;  // as the sync's line and log tell it
  };
  const std::vector<Case> cases = {
      {"Cancelled",
       [](SyncFixture&) {
         collect::SyncHooks hooks;
         hooks.cancel = [asked = 0]() mutable { return ++asked > 100; };
         return hooks;
       },
       Outcome::cancelled, "cancelled"},
      {"LineGone",
       [](SyncFixture& f) {
         f.port->Inner().CutLineAt(f.clock.MonotonicUs() + 8'000'000);
         return collect::SyncHooks{};
       },
       Outcome::line_gone, "no answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncFixture f;
    f.device.flash.Record(series);
    const collect::SeriesSync broken = f.SyncOne({}, c.break_it(f));
    EXPECT_EQ(broken.error, c.error);
    EXPECT_EQ(broken.ErrorMessage(), c.message);
    ASSERT_TRUE(broken.series);
    const std::size_t kept = f.Stored(*broken.series).size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, series.records.size());
    EXPECT_EQ(broken.records_new, kept);

    // A new line to a logger with the same flash, into the same archive.
    SyncFixture again;
    again.device.flash.Record(series);
    again.store = std::move(f.store);
    const collect::SeriesSync resumed = again.SyncOne();
    EXPECT_TRUE(resumed.Complete()) << resumed.ErrorMessage();
    EXPECT_EQ(resumed.series, broken.series);
    EXPECT_EQ(again.Stored(*resumed.series), unbroken.Stored(*whole.series));
    EXPECT_EQ(again.store->GetPosition(*resumed.series),
              unbroken.store->GetPosition(*whole.series));
  }
}

TEST(SyncOfASilentLogger, SaysNoAnswerWithoutASeries) {
  SyncFixture f;
  f.device.flash.Record(sim::FiveQuantitySeries(0, 100));
  f.device.faults.silent = true;
  const collect::SeriesSync done = f.SyncOne();
  EXPECT_EQ(done.ErrorMessage(), "no answer");
  EXPECT_FALSE(done.series);
  EXPECT_TRUE(f.store->ListSeries().empty());
  ASSERT_EQ(f.store->SyncLog().size(), 1u);
  EXPECT_EQ(f.store->SyncLog().front().error, "no answer");
}

// What the logger's sync tells of the series its state listed: all of
// them worked on, fewer after a stop, none known without a state.
TEST(SyncOfALogger, TellsHowManySeriesItsStateListed) {
  struct Case {
    const char* name;
    bool silent;
    bool cancel;
    std::optional<std::size_t> listed;
    std::size_t worked;
  };
  for (const Case& c : {Case{"Whole", false, false, 2, 2}, Case{"Cancelled", false, true, 2, 1},
                        Case{"Silent", true, false, std::nullopt, 1}}) {
    SCOPED_TRACE(c.name);
    SyncFixture f;
    f.device.flash.Record(sim::FiveQuantitySeries(0, 100));
    f.device.flash.Record(sim::FiveQuantitySeries(1, 100, 196000000));
    f.device.faults.silent = c.silent;
    collect::SyncHooks hooks;
    if (c.cancel) hooks.cancel = [] { return true; };
    collect::SyncOptions options;
    options.all_series = true;
    const collect::LoggerSync done = f.SyncLogger(options, hooks);
    EXPECT_EQ(done.series_listed, c.listed);
    EXPECT_EQ(done.series.size(), c.worked);
  }
}

// ---- A wrapped ring ----

TEST(SyncOfAWrappedRing, GoesOnInTheStoredSeriesWhoseFirstSectorTheRingOverwrote) {
  SyncFixture f;
  const sim::SimSeries layout = sim::FiveQuantitySeries(0, 0);
  const std::uint32_t start = 331300800;
  std::vector<sim::SimRecord> recorded;
  auto record = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const auto time = start + static_cast<std::uint32_t>(60 * recorded.size());
      recorded.push_back({time, f.device.site.Values(layout.masks, time)});
      f.device.flash.Append(recorded.back(), layout.masks);
    }
  };
  record(3000);  // sectors 0 and 1
  const collect::SeriesSync first = f.SyncOne();
  ASSERT_TRUE(first.Complete());
  // On until the ring has wrapped over sector 0: the series now starts at 1.
  record(66000);
  const auto listed = logger::WalkSectorTable(f.device.flash.SectorTable());
  ASSERT_EQ(listed.size(), 1u);
  ASSERT_EQ(listed.front().FirstSector, 1);

  const collect::SeriesSync second = f.SyncOne();

  EXPECT_TRUE(second.Complete()) << second.ErrorMessage();
  EXPECT_EQ(second.series, first.series);
  EXPECT_EQ(second.first_sector, 0);
  EXPECT_EQ(second.first_time, start);
  EXPECT_EQ(second.records_new, 66000u);
  EXPECT_EQ(f.Stored(*second.series), AsStored(recorded));
  EXPECT_EQ(f.store->ListSeries().size(), 1u);
}

}  // namespace

// ---- An archive that fails ----

// The archive, its commits failing from the `good`-th on, as a full disk
// does; `gone`: every call fails from then on, as with a database server
// stopped mid-sync.
class FillingArchive final : public archive::Archive {
 public:
  FillingArchive(archive::Archive& inner, std::size_t good, bool gone = false,
                 archive::ArchiveError::Cause cause = archive::ArchiveError::Cause::kFull)
      : inner_(inner), good_(good), gone_(gone), cause_(cause) {}
  const std::string& Location() const override { return inner_.Location(); }
  bool SchemaChanged() const override { return inner_.SchemaChanged(); }
  archive::SeriesId AddSeries(const archive::SeriesKey& k,
                              const archive::ChannelMasks& m) override {
    return inner_.AddSeries(k, m);
  }
  std::uint64_t CommitBlocks(archive::SeriesId s, std::span<const archive::Record> r,
                             const archive::Position& p) override {
    if (commits_++ >= good_)
      throw archive::ArchiveError(cause_,
                                  "archive " + Location() + ": disk full: the archive cannot grow");
    return inner_.CommitBlocks(s, r, p);
  }
  std::optional<archive::Position> GetPosition(archive::SeriesId s) const override {
    return inner_.GetPosition(s);
  }
  std::vector<archive::SeriesInfo> ListSeries() const override { return inner_.ListSeries(); }
  std::vector<archive::SeriesInfo> FindSeries(std::string_view l) const override {
    return inner_.FindSeries(l);
  }
  std::optional<archive::SeriesInfo> GetSeries(archive::SeriesId s) const override {
    FailWhenGone();
    return inner_.GetSeries(s);
  }
  void ForEachRecord(archive::SeriesId s, const archive::TimeRange& r,
                     const std::function<void(const archive::RecordView&)>& v) const override {
    inner_.ForEachRecord(s, r, v);
  }
  std::uint64_t ForEachRecordFrom(
      archive::SeriesId s, std::uint64_t p, std::uint64_t n,
      const std::function<void(const archive::RecordView&)>& v) const override {
    return inner_.ForEachRecordFrom(s, p, n, v);
  }
  std::optional<archive::PlaceSpan> PlacesWithin(archive::SeriesId s,
                                                 const archive::TimeRange& r) const override {
    return inner_.PlacesWithin(s, r);
  }
  std::uint64_t CountRecords(archive::SeriesId s, const archive::TimeRange& r) const override {
    return inner_.CountRecords(s, r);
  }
  std::optional<archive::Record> RecordAt(archive::SeriesId s, std::uint64_t p) const override {
    return inner_.RecordAt(s, p);
  }
  void LogSync(const archive::SyncLogEntry& e) override {
    FailWhenGone();
    inner_.LogSync(e);
  }
  std::vector<archive::SyncLogEntry> SyncLog() const override { return inner_.SyncLog(); }
  std::vector<archive::SyncLogEntry> SyncLogOf(std::string_view logger) const override {
    return inner_.SyncLogOf(logger);
  }
  std::vector<archive::SyncLogEntry> SyncLogSince(
      std::string_view logger, std::chrono::system_clock::time_point since) const override {
    return inner_.SyncLogSince(logger, since);
  }
  void NoteStation(const archive::StationInfo& i,
                   std::chrono::system_clock::time_point t) override {
    inner_.NoteStation(i, t);
  }
  void NameLogger(std::string_view l, std::string_view s) override { inner_.NameLogger(l, s); }
  std::vector<archive::StationVersion> StationHistory(std::string_view n) const override {
    return inner_.StationHistory(n);
  }
  std::vector<archive::LoggerSummary> Summaries() const override { return inner_.Summaries(); }
  archive::OperatorFlag AddFlag(const archive::NewFlag& f) override { return inner_.AddFlag(f); }
  std::vector<archive::OperatorFlag> FlagsInForce(const archive::FlagSelection& s) const override {
    return inner_.FlagsInForce(s);
  }
  void RemoveFlag(archive::FlagId id, std::chrono::system_clock::time_point t) override {
    inner_.RemoveFlag(id, t);
  }

 private:
  void FailWhenGone() const {
    if (gone_ && commits_ > good_)
      throw archive::ArchiveError(archive::ArchiveError::Cause::kCannotOpen,
                                  "archive " + Location() + ": the connection is lost");
  }
  archive::Archive& inner_;
  std::size_t good_;
  bool gone_;
  archive::ArchiveError::Cause cause_;
  std::size_t commits_ = 0;
};

TEST(SyncIntoAFailingArchive, StopsWithTheArchivesMessageKeepingTheBlocksCommittedBefore) {
  SyncFixture f;
  const sim::SimSeries series = sim::FiveQuantitySeries(0);
  f.device.flash.Record(series);
  FillingArchive filling(*f.store, 10);

  const collect::LoggerSync done = collect::SyncLogger(f.link, filling, {254, "T12345FE"}, {}, {});

  ASSERT_EQ(done.series.size(), 1u);
  const collect::SeriesSync& failed = done.series.front();
  EXPECT_EQ(failed.error, SyncEnd::archive_failed);
  EXPECT_EQ(failed.ErrorMessage(),
            "archive " + f.store->Location() + ": disk full: the archive cannot grow");
  // Block by block: the ten blocks before the failing commit are kept.
  const auto stored = f.store->ListSeries();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(f.Stored(stored.front().id), AsStored(EndingBefore(series, 10)));
  EXPECT_EQ(failed.records_new, EndingBefore(series, 10).size());
}

// The series line and the sync log of a failed commit keep the series: its
// id, its first time and the records stored, whether the archive can still
// be read (a full disk) or not at all (a server gone).
TEST(SyncIntoAFailingArchive, KeepsTheSeriesIdentityInItsLineAndLog) {
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "gone" : "full");
    SyncFixture f;
    const sim::SimSeries series = sim::FiveQuantitySeries(0);
    f.device.flash.Record(series);
    {
      // A first sync stores the start of the series.
      FillingArchive first(*f.store, 4);
      collect::SyncLogger(f.link, first, {254, "T12345FE"}, {}, {});
    }
    const std::uint64_t before = f.store->ListSeries().at(0).records;
    FillingArchive failing(*f.store, 6, gone);
    const collect::LoggerSync done =
        collect::SyncLogger(f.link, failing, {254, "T12345FE"}, {}, {});
    ASSERT_EQ(done.series.size(), 1u);
    const collect::SeriesSync& failed = done.series.front();
    EXPECT_EQ(failed.error, SyncEnd::archive_failed);
    const archive::SeriesInfo stored = f.store->ListSeries().at(0);
    EXPECT_EQ(failed.series, stored.id);
    EXPECT_EQ(failed.first_sector, stored.key.first_sector);
    EXPECT_EQ(failed.first_time, stored.key.first_time);
    EXPECT_GT(stored.records, before);
    EXPECT_EQ(failed.records_total, stored.records);
    EXPECT_EQ(failed.records_new, stored.records - before);
    if (!gone) {
      const auto log = f.store->SyncLog();
      ASSERT_EQ(log.size(), 2u);
      EXPECT_EQ(log.back().series, stored.id);
    }
  }
}

// A damaged archive (a file cut short) is written no more: the series
// fails with its message, and no sync log entry goes into it.
TEST(SyncIntoAFailingArchive, ADamagedArchiveGetsNoSyncLogEntry) {
  SyncFixture f;
  f.device.flash.Record(sim::FiveQuantitySeries(0));
  FillingArchive damaged(*f.store, 3, false, archive::ArchiveError::Cause::kDamaged);
  const collect::LoggerSync done = collect::SyncLogger(f.link, damaged, {254, "T12345FE"}, {}, {});
  ASSERT_EQ(done.series.size(), 1u);
  EXPECT_EQ(done.series.front().error, SyncEnd::archive_failed);
  EXPECT_TRUE(f.store->SyncLog().empty());
}
