// The window's sync into the archive on the in-memory line: what it works
// on, what it shows while it runs, how it ends, what it then knows of the
// series the loggers hold; and the table of the archive's series.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/archive_open.h"
#include "app/archive_series.h"
#include "app/archive_sync.h"
#include "archive/archive.h"
#include "sim/sim_flash.h"
#include "support/form_fixture.h"
#include "support/temp_dir.h"

namespace {

using app::Holding;
using app::SyncScope;

constexpr std::uint32_t kSecondStart = 196500000;  // 2006-03-24, after FiveQuantitySeries(0, 200)

// The logger at 254 holds two series, one at 5 ("T0000005") one; the
// archive is a fresh file.
struct SyncForm {
  SyncForm() : f(true, 254, "T12345FE", (folder.path() / "archive.sqlite").string()) {
    f.device->flash.Record(sim::FiveQuantitySeries(0, 200));
    f.device->flash.Record(sim::FiveQuantitySeries(1, 150, kSecondStart));
    other = &f.bus.AddDevice(5, "T0000005");
    other->flash.Record(sim::FiveQuantitySeries(0, 40));
  }
  // Runs one sync through the window and hands back its result. A sync that could not start is
  // returned the same way, with its reason in `failure`.
  const app::ArchiveSync& Sync(SyncScope scope, const app::SyncWatch& watch = {}) {
    f.form->SyncArchive(scope, watch);
    return *f.form->LastSync();
  }
  // Opens the form's archive file separately and for reading, so the checks see what was stored
  // and not what the window remembers.
  std::unique_ptr<archive::Archive> Archive() const {
    return archive::OpenArchive(f.form->ArchiveLocation(), {.access = archive::Access::kRead});
  }

  // Has to stand before `f`: the constructor uses folder.path() to build the form, and members are
  // destroyed in reverse order, so the form is gone before its folder.
  testing_support::TempCurrentDir folder;
  testing_support::FormFixture f;
  sim::SimDevice* other = nullptr;
};

struct Expected {
  std::string logger;
  std::uint64_t records_new;
};

// Reduces a sync to logger and new record count per series, in the order they were synced. It also
// expects each series to be complete, so it does not suit a sync that was stopped on purpose.
std::vector<Expected> Outcome(const app::ArchiveSync& sync) {
  std::vector<Expected> out;
  for (const collect::SeriesSync& series : app::SyncedSeries(sync)) {
    EXPECT_TRUE(series.Complete()) << series.ErrorMessage();
    out.push_back({series.logger, series.records_new});
  }
  return out;
}

// Lets EXPECT_EQ compare whole vectors of Expected, order included.
bool operator==(const Expected& a, const Expected& b) {
  return a.logger == b.logger && a.records_new == b.records_new;
}

struct ScopeCase {
  const char* name;
  SyncScope scope;
  const char* address;  // in TDR_adr
  std::vector<Expected> series;
  const char* end;
};

// The current device is the address TDR_adr sets; every series it lists
// is collected, oldest first, and the link keeps that address afterwards.
// A second sync finds nothing new.
TEST(FormSync, CollectsEverySeriesOfTheLoggersInScopeAndKeepsTheAddress) {
  const std::vector<ScopeCase> cases = {
      {"CurrentDevice",
       SyncScope::current_device,
       "254",
       {{"T12345FE", 200}, {"T12345FE", 150}},
       "2 series, 350 records new"},
      {"OtherAddress",
       SyncScope::current_device,
       "5",
       {{"T0000005", 40}},
       "1 series, 40 records new"},
      {"WholeBus",
       SyncScope::whole_bus,
       "254",
       {{"T12345FE", 200}, {"T12345FE", 150}, {"T0000005", 40}},
       "3 series, 390 records new"},
  };
  for (const ScopeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SyncForm s;
    s.f.form->TDR_adr.SetText(c.address);
    s.f.form->TDR_adr.OnChange(&s.f.form->TDR_adr);
    const std::uint8_t address = s.f.form->Link().Address();
    const app::ArchiveSync& sync = s.Sync(c.scope);
    EXPECT_EQ(sync.failure, "");
    EXPECT_EQ(Outcome(sync), c.series);
    EXPECT_EQ(app::SyncEndText(sync), c.end);
    EXPECT_EQ(s.f.form->Link().Address(), address);
    EXPECT_TRUE(s.f.services.events.empty());

    const app::ArchiveSync& again = s.Sync(c.scope);
    std::vector<Expected> nothing_new = c.series;
    for (Expected& e : nothing_new) e.records_new = 0;
    EXPECT_EQ(Outcome(again), nothing_new);
    std::uint64_t stored = 0;
    for (const archive::SeriesInfo& series : s.Archive()->ListSeries()) stored += series.records;
    std::uint64_t expected = 0;
    for (const Expected& e : c.series) expected += e.records_new;
    EXPECT_EQ(stored, expected);
  }
}

// A sync that cannot start says why and asks nothing of the bus.
TEST(FormSync, ThatCannotStartSaysWhyAndSendsNothing) {
  {
    SCOPED_TRACE("NoArchive");
    testing_support::FormFixture f;
    f.device->flash.Record(sim::FiveQuantitySeries(0, 20));
    const std::size_t frames = f.bus.frames().size();
    f.form->SyncArchive(SyncScope::whole_bus, {});
    EXPECT_EQ(f.form->LastSync()->failure, app::sync_msg::kNoArchive);
    EXPECT_EQ(f.bus.frames().size(), frames);
  }
  struct Case {
    const char* name;
    std::function<void(SyncForm&)> spoil;
    std::string failure;  // "": the archive's own message, naming it
  };
  const std::vector<Case> cases = {
      {"PortClosed", [](SyncForm& s) { s.f.form->Link().Close(); }, app::sync_msg::kPortClosed},
      {"NotAnArchive",
       [](SyncForm& s) { s.folder.Write("archive.sqlite", "a page of notes, not a database\n"); },
       ""},
      // An installation cannot hold from a time still to come.
      {"InstalledAfterTheSync",
       [](SyncForm& s) {
         s.folder.Write("station.toml",
                        "[[station]]\nport = \"com5\"\n[[station.logger]]\naddress = 254\n"
                        "since = \"2999-01-01T00:00:00Z\"\n");
         s.f.form->SetStationFile("station.toml");
       },
       "station.toml:3: station 1 (com5): logger at line 3: since 2999-01-01T00:00:00Z is after "
       "this sync's time "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncForm s;
    c.spoil(s);
    const std::size_t frames = s.f.bus.frames().size();
    const app::ArchiveSync& sync = s.Sync(SyncScope::whole_bus);
    if (c.failure.empty()) {
      EXPECT_NE(sync.failure.find("archive.sqlite"), std::string::npos) << sync.failure;
    } else {
      // The sync's own time ends the message.
      EXPECT_TRUE(sync.failure.starts_with(c.failure)) << sync.failure;
    }
    EXPECT_EQ(app::SyncEndText(sync), sync.failure);
    EXPECT_EQ(s.f.bus.frames().size(), frames);
  }
}

// The stop asked of the window between two blocks ends the series under
// way with what came before it stored, and the sync goes no further.
TEST(FormSync, StopsAfterTheCurrentBlockWhenTheOperatorAsks) {
  SyncForm s;
  s.f.services.stop_at_poll = 20;
  std::vector<app::SyncPace> paces;
  std::vector<std::string> ended;
  app::SyncWatch watch;
  watch.progress = [&](const app::SyncPace& pace) { paces.push_back(pace); };
  watch.series_done = [&](const collect::SeriesSync& series) {
    ended.push_back(series.ErrorMessage());
  };
  const app::ArchiveSync& sync = s.Sync(SyncScope::whole_bus, watch);
  EXPECT_TRUE(sync.stopped);
  const auto series = app::SyncedSeries(sync);
  ASSERT_EQ(series.size(), 1u);
  EXPECT_EQ(series[0].error, devlink::Outcome::cancelled);
  EXPECT_GT(series[0].records_new, 0u);
  EXPECT_LT(series[0].records_new, 200u);
  EXPECT_EQ(ended, std::vector<std::string>{"cancelled"});
  EXPECT_EQ(app::SyncEndText(sync), "1 series, " + std::to_string(series[0].records_new) +
                                        " records new; 1 not complete - stopped");
  EXPECT_EQ(s.Archive()->ListSeries().size(), 1u);
  // The pace is told block by block, from the second request on.
  ASSERT_GE(paces.size(), 3u);
  EXPECT_EQ(paces[0].logger, "T12345FE");
  EXPECT_EQ(paces[0].pace, "");
  for (std::size_t i = 1; i < paces.size(); ++i) {
    EXPECT_EQ(paces[i].blocks_done, paces[i - 1].blocks_done + 1);
    EXPECT_EQ(paces[i].blocks_expected, paces[0].blocks_expected);
    EXPECT_NE(paces[i].pace.find(" blocks/s, "), std::string::npos) << paces[i].pace;
    EXPECT_NE(paces[i].pace.find(" left"), std::string::npos) << paces[i].pace;
  }
}

// The rate leaves out the first block, since time counts from its request: 3 blocks after 1 s are
// 2 intervals, so 2.0 blocks/s, and the 8 blocks left of 11 take 4 s. The time left is dropped
// once the expected count is reached or passed (11 or 14 of 11) and when no count is expected (0).
// With no time elapsed the text is empty.
TEST(SyncPace, CountsFromTheFirstRequestAndTellsTheTimeLeft) {
  struct Case {
    std::size_t done, expected;
    std::int64_t elapsed_us;
    const char* pace;
  };
  for (const Case& c :
       {Case{1, 11, 0, ""}, Case{3, 11, 1'000'000, "2.0 blocks/s, 4 s left"},
        Case{11, 11, 5'000'000, "2.0 blocks/s"}, Case{14, 11, 13'000'000, "1.0 blocks/s"},
        Case{2, 0, 1'000'000, "1.0 blocks/s"}}) {
    SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.expected));
    const app::SyncPace pace = app::PaceOf({"T12345FE", c.done, c.expected}, c.elapsed_us);
    EXPECT_EQ(pace.pace, c.pace);
    EXPECT_EQ(pace.logger, "T12345FE");
    EXPECT_EQ(pace.blocks_done, c.done);
  }
}

// The clock of the progress hooks: each series counts from its first
// request, and so does another logger's.
TEST(SyncPaceClock, StartsAgainWithEachSeries) {
  app::SyncPaceClock clock;
  EXPECT_EQ(clock.At({"T12345FE", 1, 11}, 5'000'000).pace, "");
  EXPECT_EQ(clock.At({"T12345FE", 3, 11}, 6'000'000).pace, "2.0 blocks/s, 4 s left");
  EXPECT_EQ(clock.At({"T12345FE", 1, 11}, 9'000'000).pace, "");  // the next series
  EXPECT_EQ(clock.At({"T12345FE", 2, 11}, 10'000'000).pace, "1.0 blocks/s, 9 s left");
  EXPECT_EQ(clock.At({"T00000AB", 2, 11}, 11'000'000).pace, "");  // another logger
}

// The window and the command line open the archive alike: none located
// is the one message; one that does not open is the archive's message.
TEST(ArchiveOpening, SaysWhyThereIsNoArchive) {
  testing_support::TempCurrentDir folder;
  const app::OpenedArchive none = app::OpenArchiveAt(std::nullopt);
  EXPECT_FALSE(none.archive);
  EXPECT_FALSE(none.located);
  EXPECT_EQ(none.failure, app::archive_msg::kNoArchive);

  const std::string missing = (folder.path() / "missing.sqlite").string();
  const app::OpenedArchive refused = app::OpenArchiveAt(missing, archive::Access::kRead);
  EXPECT_FALSE(refused.archive);
  EXPECT_TRUE(refused.located);
  EXPECT_NE(refused.failure.find(missing), std::string::npos) << refused.failure;

  const app::OpenedArchive opened = app::OpenArchiveAt(missing);
  ASSERT_TRUE(opened.archive) << opened.failure;
  EXPECT_EQ(opened.archive->Location(), missing);
  EXPECT_EQ(app::ArchiveLocation(missing), missing);
}

// Whether a logger still holds a stored series comes from the last sync of
// that logger in this run: met by it - yes; not met by a sync that worked
// through every listed series - no; else unknown.
TEST(FormSync, KnowsWhichStoredSeriesTheLoggersStillHold) {
  SyncForm s;
  ASSERT_EQ(s.Sync(SyncScope::whole_bus).failure, "");
  // Taken as a copy, so that the second sync below cannot change what the first one knew.
  const app::LoggerHoldings before_clearing = s.f.form->Holdings();
  // The logger at 254 is cleared and records anew; 5 answers the search
  // but not the ask for its state.
  s.f.device->flash.Erase();
  // The later start makes this a series of its own beside the two already stored for the logger,
  // which is why the archive ends up with four series.
  s.f.device->flash.Record(sim::FiveQuantitySeries(0, 30, kSecondStart + 100000));
  s.other->handlers.erase("DI");
  s.Sync(SyncScope::whole_bus);
  const app::LoggerHoldings& after = s.f.form->Holdings();
  // Holdings that have taken no sync, as at the start of a run: the answer is unknown for any
  // stored series in the table.
  const app::LoggerHoldings none;

  struct Case {
    std::string logger;
    std::uint64_t records;
    Holding first_sync, second_sync, never;
  };
  // The 30-record series did not exist at the first sync, yet that sync worked through the whole
  // logger, so its answer is no. T0000005 goes from yes to unknown, not to no: without a reply to
  // "DI" the second sync could not work through its series.
  const std::vector<Case> cases = {
      {"T12345FE", 200, Holding::yes, Holding::no, Holding::unknown},
      {"T12345FE", 150, Holding::yes, Holding::no, Holding::unknown},
      {"T12345FE", 30, Holding::no, Holding::yes, Holding::unknown},
      {"T0000005", 40, Holding::yes, Holding::unknown, Holding::unknown},
  };
  const auto stored = s.Archive()->ListSeries();
  ASSERT_EQ(stored.size(), cases.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logger + " " + std::to_string(c.records));
    // Logger and record count together are enough to find a series here, as no two rows of the
    // table share both.
    const auto series =
        std::find_if(stored.begin(), stored.end(), [&](const archive::SeriesInfo& i) {
          return i.key.logger == c.logger && i.records == c.records;
        });
    ASSERT_NE(series, stored.end());
    EXPECT_EQ(before_clearing.Held(*series), c.first_sync);
    EXPECT_EQ(after.Held(*series), c.second_sync);
    EXPECT_EQ(none.Held(*series), c.never);
  }
}

// ---- The table of the archive's series ----

TEST(SeriesTable, IntervalIsTheMedianStepOfTheFirstRecords) {
  // The steps between neighbouring times are what is ranked. In the gap case they are 600, 600,
  // 600, 88200 and 600, so the median stays 600 where a mean would be 18120. Fewer than two times
  // give no step, hence no interval and an empty text. The text leaves out units that are zero:
  // 183600 s is 2 d 3 h.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> times;
    std::optional<std::uint32_t> interval;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"None", {}, std::nullopt, ""},
      {"One", {100}, std::nullopt, ""},
      {"Two", {100, 700}, 600, "10 min"},
      {"AGapDoesNotCount", {0, 600, 1200, 1800, 90000, 90600}, 600, "10 min"},
      {"EvenCountTakesTheLowerMiddle", {0, 60, 180, 300, 420}, 120, "2 min"},
      {"Seconds", {0, 45, 90}, 45, "45 s"},
      {"HoursAndMinutes", {0, 5400, 10800}, 5400, "1 h 30 min"},
      {"MinutesAndSeconds", {0, 150, 300}, 150, "2 min 30 s"},
      {"WholeHours", {0, 3600, 7200}, 3600, "1 h"},
      {"Days", {0, 183600}, 183600, "2 d 3 h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app::TypicalInterval(c.times), c.interval);
    EXPECT_EQ(app::IntervalText(app::TypicalInterval(c.times)), c.text);
  }
}

TEST(SeriesTable, ShowsEachStoredSeriesOldestFirst) {
  testing_support::TempCurrentDir folder;
  const auto store = archive::OpenArchive((folder.path() / "archive.sqlite").string());
  // Four bits set in the first mask and two in the second make six channels, which is why the
  // records below carry six values each.
  const archive::ChannelMasks masks{0x0F, 0x03, 0, 0, 0, 0, 0, 0, 0};
  auto add = [&](const std::string& logger, std::uint8_t sector, std::uint32_t first_time,
                 std::vector<std::uint32_t> times) {
    const archive::SeriesId id = store->AddSeries({logger, sector, first_time}, masks);
    std::vector<archive::Record> records;
    for (std::uint32_t t : times) records.push_back({t, std::vector<std::uint16_t>(6, 1000)});
    // A series without records is added but gets no commit; times.back() on an empty vector would
    // be undefined.
    if (!records.empty())
      store->CommitBlocks(id, records, {sector, 0, records.size(), times.back()});
    return id;
  };
  // 2006-03-18 12:00 every 10 minutes with a gap; 2006-07-01 13:00 hourly
  // (summer time: shown an hour later); one without records.
  const archive::SeriesId ten =
      add("T12345FE", 0, 195998400, {195998400, 195999000, 195999600, 196086000, 196086600});
  const archive::SeriesId hourly = add("T0000005", 3, 205074000, {205074000, 205077600});
  // Added last, but its first time lies between those of the other two. It is expected as the
  // middle row, which shows that rows are ordered by the first time in the key and not by when
  // they were added.
  const archive::SeriesId empty = add("T0000005", 4, 200000000, {});

  // Only the series `ten` is marked as met by a sync. Nothing is taken for T0000005, so both of
  // its rows must show unknown.
  app::LoggerHoldings holdings;
  collect::LoggerSync seen{"T12345FE", 254, {}, 1};
  seen.series.push_back({});
  seen.series.back().series = ten;
  holdings.Take(seen);

  const std::vector<app::SeriesRow> rows = app::SeriesRows(*store, holdings);
  // Guards the loop below, which indexes the three expected rows by the number of rows returned.
  ASSERT_EQ(rows.size(), 3u);
  struct Row {
    archive::SeriesId series;
    const char* logger;
    const char* first;
    const char* last;
    std::uint64_t records;
    const char* interval;
    Holding held;
  };
  // The last time of `ten` is 88200 s after its first, that is 24 h 30 min, so the row ends at
  // 12:30 on the next day. Its interval is still 10 min because the gap is a single step out of
  // four.
  const Row expected[] = {
      {ten, "T12345FE", "2006-03-18 12:00:00", "2006-03-19 12:30:00", 5, "10 min", Holding::yes},
      {empty, "T0000005", "", "", 0, "", Holding::unknown},
      {hourly, "T0000005", "2006-07-01 14:00:00", "2006-07-01 15:00:00", 2, "1 h",
       Holding::unknown},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].series, expected[i].series);
    EXPECT_EQ(rows[i].logger, expected[i].logger);
    EXPECT_EQ(rows[i].first, expected[i].first);
    EXPECT_EQ(rows[i].last, expected[i].last);
    EXPECT_EQ(rows[i].records, expected[i].records);
    EXPECT_EQ(rows[i].interval, expected[i].interval);
    EXPECT_EQ(rows[i].held, expected[i].held);
  }
}

}  // namespace
