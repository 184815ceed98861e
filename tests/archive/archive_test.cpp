// The archive, one table of cases run against every back end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "archive/archive.h"
#include "backends.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using archive::Archive;
using archive::ArchiveError;
using archive::ChannelMasks;
using archive::Position;
using archive::Record;
using archive::SeriesId;
using archive::SeriesKey;
using archive::TimeRange;
using archive_test::Backend;
using archive_test::Spoil;
using Cause = ArchiveError::Cause;

// Moisture channels 1 and 2, temperature channel 1, pressure channel 8: four words a record.
constexpr ChannelMasks kMasks{0x03, 0x01, 0, 0, 0x80, 0, 0, 0, 0};
const SeriesKey kSeries{"T12345FE", 3, 200000000};
constexpr int kVersion = 3;  // the schema this program writes

using TempFolder = testing_support::TempDir;

// A small file system of its own where permissions do not hold (root), or
// the folder's mode bits otherwise.
class OwnFileSystem {
 public:
  OwnFileSystem(fs::path folder, std::size_t kib) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
    const std::string size = "size=" + std::to_string(kib) + "k";
    mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, size.c_str()) == 0;
    mount_error_ = errno;
  }
  ~OwnFileSystem() {
    if (mounted_) {
      umount2(folder_.c_str(), MNT_DETACH);
      return;
    }
    std::error_code ignored;
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  bool Mounted() const { return mounted_; }
  std::string WhyNot() const {
    return "a small tmpfs cannot be mounted here (" +
           std::generic_category().message(mount_error_) + ")";
  }
  // Read-only for everyone: remounted so for root, whom mode bits do not stop.
  bool MakeReadOnly() {
    if (mounted_)
      return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    if (geteuid() == 0) return false;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::remove);
    }
    fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::remove);
    return true;
  }
  const fs::path& Folder() const { return folder_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
  int mount_error_ = 0;
};

// Batch `index` of a readout: `count` records ten seconds apart and the
// block they end in.
struct Batch {
  std::vector<Record> records;
  Position reached;
};

Batch MakeBatch(int index, int count) {
  Batch batch;
  for (int i = 0; i < count; ++i) {
    const auto n = static_cast<std::uint32_t>(index * 100000 + i);
    batch.records.push_back(
        {kSeries.first_time + 10 * n,
         {static_cast<std::uint16_t>(n), 0xFFFF, static_cast<std::uint16_t>(2732 + i % 100),
          static_cast<std::uint16_t>(index)}});
  }
  batch.reached = {static_cast<std::uint8_t>((kSeries.first_sector + index / 256) % 32),
                   static_cast<std::uint8_t>(index % 256),
                   static_cast<std::uint64_t>(index + 1) * 1000, batch.records.back().time};
  return batch;
}

std::vector<Record> ReadAll(const Archive& archive, SeriesId series, const TimeRange& range = {}) {
  std::vector<Record> records;
  archive.ForEachRecord(series, range, [&](const archive::RecordView& record) {
    records.push_back({record.time, {record.words.begin(), record.words.end()}});
  });
  return records;
}

// The error that `open` throws; a failed expectation if it throws none.
template <class F>
std::optional<ArchiveError> ErrorOf(F&& open) {
  try {
    open();
  } catch (const ArchiveError& error) {
    return error;
  }
  ADD_FAILURE() << "no error";
  return std::nullopt;
}

void ExpectError(const std::optional<ArchiveError>& error, Cause cause, const std::string& location,
                 const std::string& words) {
  ASSERT_TRUE(error);
  EXPECT_EQ(error->cause(), cause) << error->what();
  EXPECT_NE(std::string(error->what()).find("archive " + location + ": "), std::string::npos)
      << error->what();
  EXPECT_NE(std::string(error->what()).find(words), std::string::npos) << error->what();
}

struct Context {
  const Backend& backend;
  fs::path folder;
  archive_test::Places& places;
  std::string location;
};

// --- the cases ---------------------------------------------------------

void RoundTrip(const Context& c) {
  const Batch batch = MakeBatch(0, 50);
  SeriesId id = 0;
  {
    auto archive = archive::OpenArchive(c.location);
    id = archive->AddSeries(kSeries, kMasks);
    EXPECT_GT(id, 0);
    EXPECT_EQ(archive->CommitBlocks(id, batch.records, batch.reached), 50u);
    EXPECT_EQ(ReadAll(*archive, id), batch.records);
  }
  // Everything is there again for the next program, under the same id.
  auto archive = archive::OpenArchive(c.location);
  EXPECT_EQ(archive->AddSeries(kSeries, kMasks), id);
  EXPECT_EQ(ReadAll(*archive, id), batch.records);
  EXPECT_EQ(archive->GetPosition(id), batch.reached);
  const auto info = archive->GetSeries(id);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->key, kSeries);
  EXPECT_EQ(info->masks, kMasks);
  EXPECT_EQ(info->records, 50u);
  EXPECT_EQ(info->last_time, batch.records.back().time);
  EXPECT_FALSE(archive->GetSeries(id + 1));
  EXPECT_FALSE(archive->GetPosition(id + 1));
}

void RecordsStoredOnce(const Context& c) {
  auto archive = archive::OpenArchive(c.location);
  const SeriesId id = archive->AddSeries(kSeries, kMasks);
  Batch first = MakeBatch(0, 40);
  first.reached.records = 40;
  ASSERT_EQ(archive->CommitBlocks(id, first.records, first.reached), 40u);
  EXPECT_EQ(archive->CommitBlocks(id, first.records, first.reached), 0u);

  // A block read again on resuming: its old records, then new ones.
  std::vector<Record> again(first.records.end() - 10, first.records.end());
  again.front().words[0] = 1;  // a record already stored is left as it is
  Batch second = MakeBatch(1, 5);
  second.reached.records = 45;
  again.insert(again.end(), second.records.begin(), second.records.end());
  EXPECT_EQ(archive->CommitBlocks(id, again, second.reached), 5u);

  std::vector<Record> expected = first.records;
  expected.insert(expected.end(), second.records.begin(), second.records.end());
  EXPECT_EQ(ReadAll(*archive, id), expected);
  EXPECT_EQ(archive->GetSeries(id)->records, 45u);
  EXPECT_EQ(archive->GetPosition(id), second.reached);
  EXPECT_EQ(archive->RecordAt(id, 0), first.records.front());
  EXPECT_EQ(archive->RecordAt(id, 44), second.records.back());
  EXPECT_FALSE(archive->RecordAt(id, 45));
}

// A logger whose clock was set back an hour writes times it wrote before:
// every record is kept, read back in the order written.
void ClockSetBackKeepsEveryRecord(const Context& c) {
  auto archive = archive::OpenArchive(c.location);
  const SeriesId id = archive->AddSeries({"T1", 0, 0}, {});
  const std::vector<std::uint32_t> times = {3600, 5400, 7200, 3600, 5400, 7200, 9000};
  std::vector<Record> records;
  for (const std::uint32_t t : times) records.push_back({t, {}});
  // In two commits, the second beginning with a time stored by the first.
  const std::span<const Record> all(records);
  EXPECT_EQ(archive->CommitBlocks(id, all.first(3), {0, 0, 3, 7200}), 3u);
  EXPECT_EQ(archive->CommitBlocks(id, all.subspan(3), {0, 1, 7, 9000}), 4u);
  EXPECT_EQ(ReadAll(*archive, id), records);
  EXPECT_EQ(archive->GetSeries(id)->records, 7u);
  std::vector<std::uint32_t> in_range;
  for (const Record& r : ReadAll(*archive, id, {5400, 7200})) in_range.push_back(r.time);
  EXPECT_EQ(in_range, (std::vector<std::uint32_t>{5400, 7200, 5400, 7200}));
}

std::vector<std::uint32_t> TimesFrom(const Archive& archive, SeriesId series, std::uint64_t place,
                                     std::uint64_t count, std::uint64_t& next) {
  std::vector<std::uint32_t> times;
  next = archive.ForEachRecordFrom(series, place, count, [&](const archive::RecordView& record) {
    times.push_back(record.time);
  });
  return times;
}

// Read a piece at a time by place: each piece goes on where the last one
// ended, also across a clock set back and over places never stored; the
// places of a span hold every record of its times.
void ReadsOnFromAPlace(const Context& c) {
  auto archive = archive::OpenArchive(c.location);
  const SeriesId id = archive->AddSeries({"T1", 0, 0}, {});
  std::vector<Record> records;
  for (const std::uint32_t t : {3600, 5400, 7200, 3600, 5400, 7200, 9000})
    records.push_back({t, {}});
  archive->CommitBlocks(id, records, {0, 0, 7, 9000});
  // Places 7 to 9 never stored.
  archive->CommitBlocks(id, std::vector<Record>{{10800, {}}, {12600, {}}}, {0, 3, 12, 12600});

  struct Read {
    const char* name;
    std::uint64_t place;
    std::uint64_t count;
    std::vector<std::uint32_t> times;
    std::uint64_t next;
  };
  const std::vector<Read> reads = {
      {"from the first", 0, 3, {3600, 5400, 7200}, 3},
      {"across the clock set back", 2, 3, {7200, 3600, 5400}, 5},
      {"over the places never stored", 6, 2, {9000, 10800}, 11},
      {"from a place never stored", 8, 1, {10800}, 11},
      {"to the end, fewer than asked", 10, 100, {10800, 12600}, 12},
      {"after the end", 12, 5, {}, 12},
      {"none asked", 0, 0, {}, 0},
      {"all the rest",
       3,
       std::numeric_limits<std::uint64_t>::max(),
       {3600, 5400, 7200, 9000, 10800, 12600},
       12},
  };
  for (const Read& read : reads) {
    SCOPED_TRACE(read.name);
    std::uint64_t next = 0;
    EXPECT_EQ(TimesFrom(*archive, id, read.place, read.count, next), read.times);
    EXPECT_EQ(next, read.next);
  }
  std::uint64_t next = 1;
  EXPECT_EQ(TimesFrom(*archive, id + 1, 0, 5, next), std::vector<std::uint32_t>{});
  EXPECT_EQ(next, 0u);

  struct Span {
    const char* name;
    TimeRange range;
    std::optional<archive::PlaceSpan> places;
  };
  const std::vector<Span> spans = {
      {"open", {}, archive::PlaceSpan{0, 11}},
      {"times written twice", {5400, 7200}, archive::PlaceSpan{1, 5}},
      {"one time written twice", {3600, 3600}, archive::PlaceSpan{0, 3}},
      {"after the clock set back", {9000, std::nullopt}, archive::PlaceSpan{6, 11}},
      {"between records", {7201, 8999}, std::nullopt},
      {"before the first", {0, 3599}, std::nullopt},
  };
  for (const Span& span : spans) {
    SCOPED_TRACE(span.name);
    EXPECT_EQ(archive->PlacesWithin(id, span.range), span.places);
  }
}

// A visit that throws ends the read; the archive reads on as before.
void AReadEndedByItsVisitLeavesTheArchiveReady(const Context& c) {
  auto archive = archive::OpenArchive(c.location, {});
  const SeriesId id = archive->AddSeries(kSeries, kMasks);
  Batch batch = MakeBatch(0, 5000);
  batch.reached.records = 5000;
  archive->CommitBlocks(id, batch.records, batch.reached);
  struct Enough {};
  for (int round = 0; round < 2; ++round) {
    int visited = 0;
    const auto stop = [&visited](const archive::RecordView&) {
      if (++visited == 10) throw Enough{};
    };
    EXPECT_THROW(archive->ForEachRecord(id, {}, stop), Enough);
    visited = 0;
    EXPECT_THROW(archive->ForEachRecordFrom(id, 100, 4000, stop), Enough);
    EXPECT_EQ(ReadAll(*archive, id), batch.records);
    EXPECT_EQ(archive->CountRecords(id, {}), 5000u);
  }
}

void ClearedLoggerGivesANewSeries(const Context& c) {
  auto archive = archive::OpenArchive(c.location);
  const SeriesId old_series = archive->AddSeries(kSeries, kMasks);
  const Batch old_records = MakeBatch(0, 3);
  archive->CommitBlocks(old_series, old_records.records, old_records.reached);

  // Cleared and started again: the same sector, a later first record.
  SeriesKey cleared = kSeries;
  cleared.first_time += 86400 * 30;
  constexpr ChannelMasks kOtherMasks{0x01, 0, 0, 0, 0, 0, 0, 0, 0};
  const SeriesId new_series = archive->AddSeries(cleared, kOtherMasks);
  EXPECT_NE(new_series, old_series);
  // Another logger's series of the same sector and time is its own too.
  SeriesKey other_logger = kSeries;
  other_logger.logger = "address-11";
  const SeriesId other = archive->AddSeries(other_logger, kMasks);
  // An older series added last is still listed first.
  SeriesKey oldest = kSeries;
  oldest.first_sector = 0;
  oldest.first_time -= 3600;
  const SeriesId first = archive->AddSeries(oldest, kMasks);

  std::vector<SeriesId> listed;
  for (const auto& info : archive->ListSeries()) listed.push_back(info.id);
  // Series of the same time come in the order they were added.
  EXPECT_EQ(listed, (std::vector<SeriesId>{first, old_series, other, new_series}));
  std::vector<SeriesId> found;
  for (const auto& info : archive->FindSeries("T12345FE")) found.push_back(info.id);
  EXPECT_EQ(found, (std::vector<SeriesId>{first, old_series, new_series}));
  EXPECT_TRUE(archive->FindSeries("T12345F").empty());

  EXPECT_EQ(ReadAll(*archive, old_series), old_records.records);
  EXPECT_TRUE(ReadAll(*archive, new_series).empty());
  EXPECT_EQ(archive->GetSeries(new_series)->masks, kOtherMasks);
  EXPECT_FALSE(archive->GetSeries(new_series)->last_time);
  EXPECT_EQ(archive->AddSeries(cleared, kMasks), new_series);
  EXPECT_EQ(archive->GetSeries(new_series)->masks, kOtherMasks);
}

void RangeBoundsAreInclusive(const Context& c) {
  auto archive = archive::OpenArchive(c.location);
  const SeriesId id = archive->AddSeries({"T1", 0, 0}, {});
  std::vector<Record> records;
  for (std::uint32_t t : {0u, 100u, 200u, 300u, 400u, 500u, 0xFFFFFFFFu})
    records.push_back({t, {}});
  archive->CommitBlocks(id, records, {0, 0, records.size(), 0xFFFFFFFF});

  struct Row {
    const char* name;
    TimeRange range;
    std::vector<std::uint32_t> times;
  };
  const std::vector<Row> rows = {
      {"open", {}, {0, 100, 200, 300, 400, 500, 0xFFFFFFFF}},
      {"from", {200, std::nullopt}, {200, 300, 400, 500, 0xFFFFFFFF}},
      {"to", {std::nullopt, 200}, {0, 100, 200}},
      {"both on records", {100, 300}, {100, 200, 300}},
      {"one instant", {300, 300}, {300}},
      {"between records", {101, 199}, {}},
      {"whole clock", {0, 0xFFFFFFFF}, {0, 100, 200, 300, 400, 500, 0xFFFFFFFF}},
      {"from after to", {400, 300}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::uint32_t> times;
    for (const Record& r : ReadAll(*archive, id, row.range)) times.push_back(r.time);
    EXPECT_EQ(times, row.times);
    // The count the database gives agrees with the records read.
    EXPECT_EQ(archive->CountRecords(id, row.range), row.times.size());
  }
}

// Two collectors of one series commit out of order: whichever commits last,
// the position kept is the furthest, by records read, then by blocks from
// the series' first sector (sector 30 here, so the ring wraps to 0 after 31).
void KeepsTheFurthestPosition(const Context& c) {
  struct Row {
    const char* name;
    Position first;
    Position then;
    Position kept;
  };
  constexpr Position kBehind{30, 10, 100, 1000};
  constexpr Position kAhead{31, 0, 200, 2000};
  constexpr Position kRingEnd{31, 255, 300, 3000};
  constexpr Position kPastRingEnd{0, 1, 300, 3000};  // no new record begins in these blocks
  const std::vector<Row> rows = {
      {"further commits last", kBehind, kAhead, kAhead},
      {"behind commits last", kAhead, kBehind, kAhead},
      {"same records, further past the ring's end", kRingEnd, kPastRingEnd, kPastRingEnd},
      {"same records, behind before the ring's end", kPastRingEnd, kRingEnd, kPastRingEnd},
      {"more records, nearer the first sector",
       {31, 255, 299, 2990},
       {30, 1, 300, 3000},
       {30, 1, 300, 3000}},
      {"the same position again", kAhead, kAhead, kAhead},
  };
  auto archive = archive::OpenArchive(c.location);
  std::uint32_t first_time = 100000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SeriesId id = archive->AddSeries({"T12345FE", 30, first_time += 86400}, {});
    archive->CommitBlocks(id, std::vector<Record>{{row.first.last_time, {}}}, row.first);
    archive->CommitBlocks(id, std::vector<Record>{{row.then.last_time, {}}}, row.then);
    EXPECT_EQ(archive->GetPosition(id), row.kept);
    EXPECT_EQ(archive->GetSeries(id)->records, row.first.last_time == row.then.last_time ? 1u : 2u);
  }
}

void SyncLogKeepsEverySync(const Context& c) {
  using namespace std::chrono;
  const system_clock::time_point start{milliseconds(1700000000123)};
  std::vector<archive::SyncLogEntry> entries;
  {
    auto archive = archive::OpenArchive(c.location);
    const SeriesId id = archive->AddSeries(kSeries, kMasks);
    entries = {
        {start, start + seconds(20), "T12345FE", id, 144, 3, true, ""},
        {start + seconds(30), start + seconds(31), "address-11", std::nullopt, 0, 1, false,
         "no answer"},
        {start + seconds(40), start + seconds(45), "T12345FE", id, 12, 4, false, "bad block",
         start + seconds(38), 3600},
    };
    for (const auto& entry : entries) archive->LogSync(entry);
  }
  const auto archive = archive::OpenArchive(c.location);
  EXPECT_EQ(archive->SyncLog(), entries);
  // A logger's own log: its entries alone, in the same order.
  EXPECT_EQ(archive->SyncLogOf("T12345FE"),
            (std::vector<archive::SyncLogEntry>{entries[0], entries[2]}));
  EXPECT_EQ(archive->SyncLogOf("address-11"), std::vector<archive::SyncLogEntry>{entries[1]});
  EXPECT_TRUE(archive->SyncLogOf("T1234").empty());
  // Its visits from a time on: the visit's begin counts, not the entry's.
  EXPECT_EQ(archive->SyncLogSince("T12345FE", start),
            (std::vector<archive::SyncLogEntry>{entries[0], entries[2]}));
  EXPECT_EQ(archive->SyncLogSince("T12345FE", start + seconds(38)),
            std::vector<archive::SyncLogEntry>{entries[2]});
  EXPECT_TRUE(archive->SyncLogSince("T12345FE", start + seconds(38) + milliseconds(1)).empty());
  EXPECT_EQ(archive->SyncLogSince("address-11", start),
            std::vector<archive::SyncLogEntry>{entries[1]});
}

void RefusesWhatItCannotStore(const Context& c) {
  auto archive = archive::OpenArchive(c.location);
  const SeriesId id = archive->AddSeries(kSeries, kMasks);
  const Batch batch = MakeBatch(0, 3);
  archive->CommitBlocks(id, batch.records, batch.reached);

  std::vector<Record> short_record = MakeBatch(1, 2).records;
  short_record[1].words.pop_back();
  ExpectError(ErrorOf([&] { archive->CommitBlocks(id, short_record, MakeBatch(1, 2).reached); }),
              Cause::kInvalid, c.location, "has 3 values, the series records 4 channels");
  ExpectError(ErrorOf([&] { archive->CommitBlocks(id + 7, batch.records, batch.reached); }),
              Cause::kInvalid, c.location, "no series");
  ExpectError(ErrorOf([&] {
                archive->CommitBlocks(id, {}, {32, 0, 0, 0});
              }),
              Cause::kInvalid, c.location, "no sector 32");
  ExpectError(ErrorOf([&] {
                archive->AddSeries({"", 0, 0}, kMasks);
              }),
              Cause::kInvalid, c.location, "identity of its logger");
  // Nothing of a refused batch is kept.
  EXPECT_EQ(ReadAll(*archive, id), batch.records);
  EXPECT_EQ(archive->GetPosition(id), batch.reached);
}

// A child process commits batch after batch and dies; the archive holds
// exactly the batches it committed, each with its position.
void SurvivesACrash(const Context& c, bool killed_mid_batch) {
  constexpr int kSmallBatches = 5;
  constexpr int kBigBatch = 60000;  // long enough to be killed while it is stored
  const auto batch_size = [](int index) { return index < kSmallBatches ? 20 : kBigBatch; };
  int acks[2];
  ASSERT_EQ(pipe(acks), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(acks[0]);
    try {
      auto archive = archive::OpenArchive(c.location);
      const SeriesId id = archive->AddSeries(kSeries, kMasks);
      for (int index = 0;; ++index) {
        if (index == kSmallBatches && !killed_mid_batch) _exit(0);  // no close, no checkpoint
        const Batch batch = MakeBatch(index, batch_size(index));
        if (index >= kSmallBatches && write(acks[1], "s", 1) != 1) _exit(3);
        archive->CommitBlocks(id, batch.records, batch.reached);
        if (write(acks[1], "c", 1) != 1) _exit(3);
      }
    } catch (...) {
      _exit(2);
    }
  }
  close(acks[1]);
  // Wait for the small batches and the start of the big one, then kill.
  std::string seen;
  char ack = 0;
  while (seen.size() < kSmallBatches + (killed_mid_batch ? 1u : 0u) && read(acks[0], &ack, 1) == 1)
    seen += ack;
  if (killed_mid_batch) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(acks[0]);
  if (killed_mid_batch) {
    ASSERT_TRUE(WIFSIGNALED(status));
  } else {
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  auto archive = archive::OpenArchive(c.location);
  const auto series = archive->FindSeries(kSeries.logger);
  ASSERT_EQ(series.size(), 1u);
  const std::vector<Record> stored = ReadAll(*archive, series[0].id);
  // The big batch is all there or not at all.
  const int committed = stored.size() == kSmallBatches * 20u ? kSmallBatches : kSmallBatches + 1;
  EXPECT_TRUE(killed_mid_batch || committed == kSmallBatches);
  std::vector<Record> expected;
  for (int index = 0; index < committed; ++index) {
    const Batch batch = MakeBatch(index, batch_size(index));
    expected.insert(expected.end(), batch.records.begin(), batch.records.end());
  }
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(archive->GetPosition(series[0].id),
            MakeBatch(committed - 1, batch_size(committed - 1)).reached);
  // And the archive goes on from there.
  const Batch next = MakeBatch(committed, 3);
  EXPECT_EQ(archive->CommitBlocks(series[0].id, next.records, next.reached), 3u);
}

void SurvivesAKillMidBatch(const Context& c) { SurvivesACrash(c, true); }
void SurvivesAnExitWithoutClosing(const Context& c) { SurvivesACrash(c, false); }

void SecondWriterWaitsThenIsBusy(const Context& c) {
  using namespace std::chrono_literals;
  // Waits far longer than the other program holds the lock, however loaded the machine.
  auto waiting = archive::OpenArchive(c.location, {.busy_timeout = 120s});
  auto impatient = archive::OpenArchive(c.location, {.busy_timeout = 100ms});
  const SeriesId id = waiting->AddSeries(kSeries, kMasks);
  const Batch first = MakeBatch(0, 5);
  const Batch second = MakeBatch(1, 5);

  std::shared_ptr<void> lock = c.backend.hold_write_lock(c.location);
  ExpectError(ErrorOf([&] { impatient->CommitBlocks(id, first.records, first.reached); }),
              Cause::kBusy, c.location, "archive is busy");
  // A reader is not held up by the writer.
  EXPECT_TRUE(impatient->GetSeries(id));

  std::thread other_program([&lock] {
    std::this_thread::sleep_for(200ms);
    lock.reset();
  });
  EXPECT_EQ(waiting->CommitBlocks(id, second.records, second.reached), 5u);
  other_program.join();
  EXPECT_EQ(ReadAll(*impatient, id), second.records);
  EXPECT_EQ(impatient->GetPosition(id), second.reached);
}

// Another program's file or database, or an archive of another version:
// refused, and left byte for byte as it was.
void RefusesWhatIsNotItsArchive(const Context& c) {
  struct Row {
    const char* name;
    Spoil spoil;
    Cause cause;
    const char* words;
  };
  const Row rows[] = {
      {"a text file", Spoil::kNotADatabase, Cause::kNotAnArchive, "not an archive"},
      {"another program's database", Spoil::kOtherProgram, Cause::kNotAnArchive, "another program"},
      {"another schema version", Spoil::kOtherVersion, Cause::kOtherVersion, "schema version 4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string location = c.places.New();
    c.backend.spoil(location, row.spoil);
    const std::string before = c.backend.contents(location);
    for (const archive::Access access : {archive::Access::kWrite, archive::Access::kRead}) {
      ExpectError(ErrorOf([&] { archive::OpenArchive(location, {.access = access}); }), row.cause,
                  location, row.words);
    }
    EXPECT_EQ(c.backend.contents(location), before);
  }
}

void ReadingNeedsAnArchive(const Context& c) {
  ExpectError(
      ErrorOf([&] { archive::OpenArchive(c.location, {.access = archive::Access::kRead}); }),
      Cause::kCannotOpen, c.location, "cannot be opened");
  if (c.backend.files) {
    EXPECT_FALSE(fs::exists(fs::path(c.location).parent_path()));
  }

  // Reading leaves the archive as it is, and cannot write to it.
  { archive::OpenArchive(c.location)->AddSeries(kSeries, kMasks); }
  auto reader = archive::OpenArchive(c.location, {.access = archive::Access::kRead});
  EXPECT_EQ(reader->ListSeries().size(), 1u);
  ExpectError(ErrorOf([&] {
                reader->AddSeries({"T2", 0, 0}, kMasks);
              }),
              Cause::kReadOnly, c.location, "read-only");
}

void ReadOnlyArchive(const Context& c) {
  OwnFileSystem place(c.folder / "ro", 4096);
  const std::string location = (place.Folder() / "archive.sqlite").string();
  const Batch batch = MakeBatch(0, 10);
  {
    auto archive = archive::OpenArchive(location);
    const SeriesId id = archive->AddSeries(kSeries, kMasks);
    archive->CommitBlocks(id, batch.records, batch.reached);
  }
  if (!place.MakeReadOnly()) GTEST_SKIP() << place.WhyNot();
  ExpectError(ErrorOf([&] { archive::OpenArchive(location); }), Cause::kReadOnly, location,
              "read-only");
  const std::string fresh = (place.Folder() / "new" / "archive.sqlite").string();
  ExpectError(ErrorOf([&] { archive::OpenArchive(fresh); }), Cause::kReadOnly, fresh, "read-only");
  const std::string beside = (place.Folder() / "second.sqlite").string();
  ExpectError(ErrorOf([&] { archive::OpenArchive(beside); }), Cause::kReadOnly, beside,
              "read-only");
  // On a read-only file system it can still be read. (A folder closed by its
  // mode bits alone can still change, and is not read without SQLite's index
  // file beside the archive.)
  if (!place.Mounted()) return;
  try {
    auto reader = archive::OpenArchive(location, {.access = archive::Access::kRead});
    EXPECT_EQ(ReadAll(*reader, reader->ListSeries().at(0).id), batch.records);
  } catch (const ArchiveError& e) {
    ADD_FAILURE() << e.what();
  }
}

// What `run` gives in a child process of its own (whose rights or limits
// it may change without touching this one's).
std::string InChild(const std::function<std::string()>& run) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no child";
  if (child == 0) {
    close(pipe_fds[0]);
    const std::string got = run();
    [[maybe_unused]] const ssize_t n = write(pipe_fds[1], got.data(), got.size());
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string got;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    got.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  waitpid(child, nullptr, 0);
  return got;
}

// What `read` gives as a user who may read the archive but not write its
// folder, as the operator reads the collect service's archive: the user
// nobody when this runs as root, else this user with the folder's write bit
// taken away. "" when it read; else why not.
std::string AsReaderOnly(const fs::path& folder, const std::function<std::string()>& read) {
  if (geteuid() != 0) {
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    const std::string got = read();
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    return got;
  }
  const std::string got = InChild([&] {
    std::string got = setgid(65534) == 0 && setuid(65534) == 0 ? read() : "cannot become nobody";
    return got.empty() ? "ok" : got;
  });
  return got == "ok" ? "" : got;
}

// A reader needs no right to the archive's folder: writers keep the log
// files that SQLite needs to read it; without them it says so.
void ReadableWithoutTheFolder(const Context& c) {
  const fs::path folder = c.folder / "service";
  const std::string location = (folder / "archive.sqlite").string();
  const Batch batch = MakeBatch(0, 10);
  {
    auto archive = archive::OpenArchive(location);
    archive->CommitBlocks(archive->AddSeries(kSeries, kMasks), batch.records, batch.reached);
  }
  // Another user reads through the folders, as the service's layout lets them.
  for (const fs::path& place : {c.folder, folder})
    fs::permissions(place,
                    fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read |
                        fs::perms::group_exec,
                    fs::perm_options::add);
  const auto read = [&]() -> std::string {
    try {
      auto reader = archive::OpenArchive(location, {.access = archive::Access::kRead});
      if (ReadAll(*reader, reader->ListSeries().at(0).id) != batch.records) return "other records";
      return "";
    } catch (const ArchiveError& e) {
      return e.what();
    }
  };
  EXPECT_EQ(AsReaderOnly(folder, read), "");
  // An archive whose writer took them away.
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(location + suffix);
  const std::string refused = AsReaderOnly(folder, read);
  EXPECT_NE(refused.find("read-only: " + folder.string() + " cannot be written"), std::string::npos)
      << refused;
  EXPECT_NE(refused.find("archive.sqlite-wal is not there"), std::string::npos) << refused;
}

void FullDisk(const Context& c) {
  OwnFileSystem place(c.folder / "small", 256);
  if (!place.Mounted()) GTEST_SKIP() << place.WhyNot();
  const std::string location = (place.Folder() / "archive.sqlite").string();
  std::vector<Record> committed;
  Position reached;
  std::optional<ArchiveError> error;
  {
    auto archive = archive::OpenArchive(location);
    const SeriesId id = archive->AddSeries(kSeries, kMasks);
    for (int index = 0; index < 1000 && !error; ++index) {
      const Batch batch = MakeBatch(index, 200);
      try {
        archive->CommitBlocks(id, batch.records, batch.reached);
        committed.insert(committed.end(), batch.records.begin(), batch.records.end());
        reached = batch.reached;
      } catch (const ArchiveError& e) {
        error = e;
      }
    }
  }
  ExpectError(error, Cause::kFull, location, "disk full");
  ASSERT_FALSE(committed.empty());
  auto archive = archive::OpenArchive(location, {.access = archive::Access::kRead});
  const SeriesId id = archive->FindSeries(kSeries.logger).at(0).id;
  EXPECT_EQ(ReadAll(*archive, id), committed);
  EXPECT_EQ(archive->GetPosition(id), reached);
}

// Under a file-size limit (`ulimit -f`, its signal ignored as the programs
// do) a write past it fails as on a full disk, in words that say so, and
// every batch committed before it stays.
void FileSizeLimit(const Context& c) {
  const std::string got = InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{256 * 1024, 256 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
    int batches = 0;
    try {
      auto archive = archive::OpenArchive(c.location);
      const SeriesId id = archive->AddSeries(kSeries, kMasks);
      for (; batches < 1000; ++batches) {
        const Batch batch = MakeBatch(batches, 200);
        archive->CommitBlocks(id, batch.records, batch.reached);
      }
    } catch (const ArchiveError& e) {
      return std::to_string(static_cast<int>(e.cause())) + " " + std::to_string(batches) + " " +
             e.what();
    }
    return std::string("no error");
  });
  std::istringstream words(got);
  int cause = -1;
  int batches = 0;
  words >> cause >> batches;
  EXPECT_EQ(cause, static_cast<int>(Cause::kFull)) << got;
  EXPECT_NE(got.find("the archive would exceed the file size limit"), std::string::npos) << got;
  ASSERT_GT(batches, 0) << got;
  auto archive = archive::OpenArchive(c.location, {.access = archive::Access::kRead});
  const SeriesId id = archive->FindSeries(kSeries.logger).at(0).id;
  std::vector<Record> committed;
  for (int index = 0; index < batches; ++index) {
    const Batch batch = MakeBatch(index, 200);
    committed.insert(committed.end(), batch.records.begin(), batch.records.end());
  }
  EXPECT_EQ(ReadAll(*archive, id), committed);
}

// The records of the version 1 fixture (version_1.h).
std::vector<Record> Version1Records(int count) {
  std::vector<Record> records;
  for (int i = 0; i < count; ++i)
    records.push_back({200000000u + 600u * static_cast<std::uint32_t>(i), {0x0B8A}});
  return records;
}

// A reader reads an old archive as it is; the first writer upgrades it with
// every record kept, and a program of version 1 would refuse it then.
void UpgradesAVersion1Archive(const Context& c) {
  constexpr int kRecords = 500;
  c.backend.make_version_1(c.location, kRecords);
  const std::string before = c.backend.contents(c.location);
  {
    auto reader = archive::OpenArchive(c.location, {.access = archive::Access::kRead});
    const auto series = reader->ListSeries();
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(ReadAll(*reader, series[0].id), Version1Records(kRecords));
    // Its places are the records' ranks in time.
    std::uint64_t next = 0;
    EXPECT_EQ(TimesFrom(*reader, series[0].id, kRecords - 2, 5, next),
              (std::vector<std::uint32_t>{Version1Records(kRecords)[kRecords - 2].time,
                                          Version1Records(kRecords)[kRecords - 1].time}));
    EXPECT_EQ(next, kRecords);
    EXPECT_EQ(reader->PlacesWithin(series[0].id, {200000000u + 600u * 10, 200000000u + 600u * 20}),
              (archive::PlaceSpan{10, 20}));
    EXPECT_FALSE(reader->PlacesWithin(series[0].id, {1, 2}));
    EXPECT_EQ(reader->SyncLog().size(), 1u);
    const auto summaries = reader->Summaries();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].records, static_cast<std::uint64_t>(kRecords));
    EXPECT_TRUE(summaries[0].last_visit_complete);
    EXPECT_TRUE(reader->FlagsInForce({}).empty());
  }
  EXPECT_EQ(c.backend.contents(c.location), before);
  EXPECT_EQ(c.backend.schema_version(c.location), 1);

  auto writer = archive::OpenArchive(c.location);
  EXPECT_EQ(c.backend.schema_version(c.location), kVersion);
  const SeriesId id = writer->ListSeries().at(0).id;
  EXPECT_EQ(ReadAll(*writer, id), Version1Records(kRecords));
  EXPECT_EQ(writer->GetPosition(id),
            (Position{3, 7, kRecords, 200000000u + 600u * (kRecords - 1)}));
  EXPECT_EQ(writer->RecordAt(id, kRecords - 1), Version1Records(kRecords).back());
  // And it goes on by place from there.
  const std::vector<Record> next = {{200000000u + 600u * kRecords, {0x0B8B}}};
  EXPECT_EQ(writer->CommitBlocks(id, next, {3, 8, kRecords + 1, next[0].time}), 1u);
  EXPECT_EQ(writer->GetSeries(id)->records, kRecords + 1u);
  const archive::OperatorFlag flag = writer->AddFlag({"T12345FE", {}, 1, 2, "fence", {}});
  EXPECT_EQ(writer->FlagsInForce({}), std::vector<archive::OperatorFlag>{flag});
}

// An upgrade killed at any instant leaves the old archive or the new one,
// each with every record.
void UpgradeKilledMidway(const Context& c) {
  constexpr int kRecords = 300000;  // long enough to be killed while it is upgraded
  c.backend.make_version_1(c.location, kRecords);
  int started[2];
  ASSERT_EQ(pipe(started), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(started[0]);
    if (write(started[1], "s", 1) != 1) _exit(3);
    try {
      archive::OpenArchive(c.location);
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  close(started[1]);
  char ack = 0;
  ASSERT_EQ(read(started[0], &ack, 1), 1);
  close(started[0]);
  // Into the upgrade's work, or past it on a fast machine: both must hold.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);

  const int version = c.backend.schema_version(c.location);
  EXPECT_TRUE(version == 1 || version == kVersion) << version;
  for (const archive::Access access : {archive::Access::kRead, archive::Access::kWrite}) {
    auto archive = archive::OpenArchive(c.location, {.access = access});
    const auto series = archive->ListSeries();
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].records, static_cast<std::uint64_t>(kRecords));
    EXPECT_EQ(ReadAll(*archive, series[0].id), Version1Records(kRecords));
  }
  EXPECT_EQ(c.backend.schema_version(c.location), kVersion);
}

// The station Karolinenfeld with `loggers`.
archive::StationInfo Karolinenfeld(std::vector<archive::LoggerChannels> loggers) {
  return {"Karolinenfeld", "/dev/ttyUSB0", 47.8912, 12.1234, 475.0, 3600, 30, std::move(loggers)};
}

// A station with every key of the station file.
archive::StationInfo InstalledStation() {
  using namespace std::chrono;
  archive::StationInfo station{"Alpenhof", "com7", 47.5, 11.25, 980.0, 3600, 0, {}};
  station.comment = "north slope";
  station.network.name = "SoilNet-Alpen";
  station.network.license = "CC-BY-4.0";
  station.network.keywords = {"soil moisture", "TDR"};
  station.network.acknowledgement = "the landowners";
  archive::LoggerChannels& logger = station.loggers.emplace_back();
  logger.logger = "T12345FE";
  logger.depths = {0.05, archive::Depth{0.1, 0.3}, std::nullopt, 0.5};
  logger.sensors = {"TDR-1", "TDR-2"};
  logger.serials = {"", "A1235", "A1236"};
  logger.saturation = {0.45, std::nullopt, 0.48};
  logger.since = system_clock::time_point(seconds(1700000000));
  return station;
}

// Every key of a station is kept with its version, and a change of any of
// them is a version of its own.
void KeepsEveryKeyOfTheInstallations(const Context& c) {
  using namespace std::chrono;
  const system_clock::time_point first{milliseconds(1700000600000)};
  const archive::StationInfo station = InstalledStation();
  auto archive = archive::OpenArchive(c.location);
  archive->NoteStation(station, first);
  std::vector<archive::StationVersion> expected = {{first, station}};
  const std::vector<std::function<void(archive::StationInfo&)>> changes = {
      [](archive::StationInfo& s) { s.network.license = "CC-BY-SA-4.0"; },
      [](archive::StationInfo& s) { s.network.keywords.pop_back(); },
      [](archive::StationInfo& s) { s.comment = "north slope, fenced"; },
      [](archive::StationInfo& s) { s.loggers[0].since = s.loggers[0].since.value() + hours(1); },
      [](archive::StationInfo& s) { s.loggers[0].since.reset(); },
      [](archive::StationInfo& s) {
        s.loggers[0].depths[1] = archive::Depth{0.1, 0.35};
      },
      [](archive::StationInfo& s) { s.loggers[0].serials[1] = "B1"; },
      [](archive::StationInfo& s) { s.loggers[0].saturation[2] = 0.5; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    archive::StationInfo changed = expected.back().station;
    changes[i](changed);
    const system_clock::time_point seen = first + hours(i + 1);
    archive->NoteStation(changed, seen);
    archive->NoteStation(changed, seen + minutes(1));  // unchanged: nothing kept
    expected.push_back({seen, changed});
  }
  EXPECT_EQ(archive->StationHistory("Alpenhof"), expected);
  auto reader = archive::OpenArchive(c.location, {.access = archive::Access::kRead});
  EXPECT_EQ(reader->StationHistory("Alpenhof"), expected);
}

// A station's keys are kept once per change, from the time first seen.
void KeepsStationVersions(const Context& c) {
  using namespace std::chrono;
  const system_clock::time_point first{milliseconds(1700000000000)};
  archive::StationInfo station =
      Karolinenfeld({{"T12345FE", {0.05, 0.10, 0.20}, {"TDR-1", "TDR-2", "TDR-3"}},
                     {"address-11", {}, {}},
                     // Channels without a depth or a sensor keep the places of the others.
                     {"T3", {std::nullopt, 0.10, std::nullopt, 0.30}, {"", "TDR-2"}}});
  auto archive = archive::OpenArchive(c.location);
  archive->NoteStation(station, first);
  archive->NoteStation(station, first + hours(1));  // unchanged: nothing kept
  archive::StationInfo moved = station;
  moved.latitude = 47.9;
  moved.loggers[0].depths.push_back(0.5);
  moved.loggers[1].sensors = {"TDR-9"};
  archive->NoteStation(moved, first + hours(2));
  const std::vector<archive::StationVersion> expected = {{first, station},
                                                         {first + hours(2), moved}};
  EXPECT_EQ(archive->StationHistory("Karolinenfeld"), expected);
  EXPECT_TRUE(archive->StationHistory("Elsewhere").empty());
  auto reader = archive::OpenArchive(c.location, {.access = archive::Access::kRead});
  EXPECT_EQ(reader->StationHistory("Karolinenfeld"), expected);
}

// The summary of each logger from its log, positions and series: the last
// visit, the failed visits since the last complete one, the clock.
void SummarisesEachLogger(const Context& c) {
  using namespace std::chrono;
  const system_clock::time_point t{milliseconds(1700000000000)};
  auto archive = archive::OpenArchive(c.location);
  const SeriesId a1 = archive->AddSeries({"T1", 0, 1000}, kMasks);
  const SeriesId a2 = archive->AddSeries({"T1", 5, 9000}, kMasks);
  archive->CommitBlocks(a1, MakeBatch(0, 3).records, {0, 1, 3, 1020});
  archive->CommitBlocks(a2, MakeBatch(1, 2).records, {5, 2, 2, 9010});
  const auto entry = [](std::string logger, system_clock::time_point visit, bool complete,
                        std::optional<std::int64_t> drift) {
    archive::SyncLogEntry e{visit, visit + seconds(5), std::move(logger),          std::nullopt, 0,
                            1,     complete,           complete ? "" : "no answer"};
    e.visit = visit;
    e.utc_offset_s = 3600;
    e.clock_drift = drift;
    return e;
  };
  archive->LogSync(entry("T1", t, false, std::nullopt));
  archive->LogSync(entry("T1", t + hours(1), true, 400));
  auto set = entry("T1", t + hours(2), true, 300);
  set.clock_set = true;
  set.clock_drift_after = 0;
  archive->LogSync(set);
  archive->LogSync(entry("T2", t, true, -3));  // two series in one visit, one failing
  archive->LogSync(entry("T2", t + hours(1), true, -3));
  archive->LogSync(entry("T2", t + hours(1), false, -3));
  archive->LogSync(entry("T2", t + hours(2), false, std::nullopt));
  archive->LogSync(entry("address-11", t, false, std::nullopt));
  archive->NameLogger("T2", "Alpha");
  archive->NameLogger("T1", "Beta");

  const auto summaries = archive->Summaries();
  ASSERT_EQ(summaries.size(), 3u);
  EXPECT_EQ(summaries[0].logger, "T2");
  EXPECT_EQ(summaries[0].station, "Alpha");
  EXPECT_FALSE(summaries[0].last_visit_complete);
  EXPECT_EQ(summaries[0].failed_visits, 2u);
  EXPECT_EQ(summaries[0].error, "no answer");
  EXPECT_FALSE(summaries[0].clock_drift);
  EXPECT_EQ(summaries[0].records, 0u);

  EXPECT_EQ(summaries[1].logger, "T1");
  EXPECT_EQ(summaries[1].station, "Beta");
  EXPECT_EQ(summaries[1].last_visit, t + hours(2));
  EXPECT_TRUE(summaries[1].last_visit_complete);
  EXPECT_EQ(summaries[1].failed_visits, 0u);
  EXPECT_EQ(summaries[1].clock_drift, 0);  // read back after the set
  EXPECT_EQ(summaries[1].utc_offset_s, 3600);
  EXPECT_EQ(summaries[1].records, 5u);
  EXPECT_EQ(summaries[1].series, 2u);
  EXPECT_EQ(summaries[1].last_record, 9010u);

  EXPECT_EQ(summaries[2].logger, "address-11");
  EXPECT_FALSE(summaries[2].station);
  EXPECT_EQ(summaries[2].failed_visits, 1u);
  EXPECT_EQ(archive->GetSeries(a1)->utc_offset_s, 3600);
}

// The operator's flags: kept with who made them, listed in force oldest
// first by logger, station or all, removed (and then no longer in force)
// only once.
void KeepsOperatorFlags(const Context& c) {
  using namespace std::chrono;
  using archive::FlagSelection;
  using archive::OperatorFlag;
  const system_clock::time_point made{milliseconds(1700000000123)};
  auto archive = archive::OpenArchive(c.location);
  archive->NameLogger("T1", "Alpha");
  archive->NameLogger("T2", "Alpha");
  const OperatorFlag a = archive->AddFlag({"T1", {"M1", "T2"}, 1000, 2000, "mowing", made});
  const OperatorFlag b = archive->AddFlag({"T3", {}, 1500, 1500, "probe out", made + seconds(1)});
  const OperatorFlag d = archive->AddFlag({"T2", {"M4"}, 0, 9, "flood", made + seconds(2)});
  EXPECT_GT(a.id, 0);
  EXPECT_LT(a.id, b.id);
  EXPECT_LT(b.id, d.id);
  EXPECT_EQ(a.logger, "T1");
  EXPECT_EQ(a.channels, (std::vector<std::string>{"M1", "T2"}));
  EXPECT_EQ(a.made, made);
  EXPECT_FALSE(a.by.empty());
  EXPECT_EQ(archive->FlagsInForce({}), (std::vector<OperatorFlag>{a, b, d}));
  EXPECT_EQ(archive->FlagsInForce({.logger = "T3"}), (std::vector<OperatorFlag>{b}));
  EXPECT_EQ(archive->FlagsInForce({.station = "Alpha"}), (std::vector<OperatorFlag>{a, d}));
  EXPECT_TRUE(archive->FlagsInForce({.logger = "T9"}).empty());
  EXPECT_TRUE(archive->FlagsInForce({.station = "Beta"}).empty());

  archive->RemoveFlag(a.id, made + hours(1));
  EXPECT_EQ(archive->FlagsInForce({}), (std::vector<OperatorFlag>{b, d}));
  for (const archive::FlagId gone : {a.id, d.id + 100}) {
    ExpectError(ErrorOf([&] { archive->RemoveFlag(gone, made); }), Cause::kInvalid, c.location,
                "no flag " + std::to_string(gone) + " in force");
  }
  const struct {
    archive::NewFlag flag;
    const char* words;
  } refused[] = {
      {{"", {}, 1, 2, "why", made}, "needs the identity of its logger"},
      {{"T1", {}, 1, 2, "", made}, "needs its reason"},
      {{"T1", {}, 3, 2, "why", made}, "cannot end before it begins"},
      {{"T1", {"M1,M2"}, 1, 2, "why", made}, "not 'M1,M2'"},
  };
  for (const auto& row : refused) {
    ExpectError(ErrorOf([&] { archive->AddFlag(row.flag); }), Cause::kInvalid, c.location,
                row.words);
  }
  EXPECT_EQ(archive->FlagsInForce({}), (std::vector<OperatorFlag>{b, d}));

  auto reader = archive::OpenArchive(c.location, {.access = archive::Access::kRead});
  EXPECT_EQ(reader->FlagsInForce({}), (std::vector<OperatorFlag>{b, d}));
  ExpectError(ErrorOf([&] { reader->AddFlag({"T1", {}, 1, 2, "why", made}); }), Cause::kReadOnly,
              c.location, "read-only");
  ExpectError(ErrorOf([&] { reader->RemoveFlag(b.id, made); }), Cause::kReadOnly, c.location,
              "read-only");
}

// What a sync writes (series, records, positions, its log, the station's
// keys) leaves the flags as they were.
void SyncLeavesTheFlags(const Context& c) {
  using namespace std::chrono;
  auto archive = archive::OpenArchive(c.location);
  const archive::OperatorFlag flag = archive->AddFlag(
      {kSeries.logger, {"M1"}, 1000, 2000, "mowing", system_clock::time_point{seconds(5)}});
  const SeriesId id = archive->AddSeries(kSeries, kMasks);
  const Batch batch = MakeBatch(0, 20);
  archive->CommitBlocks(id, batch.records, batch.reached);
  archive->LogSync({system_clock::now(), system_clock::now(), kSeries.logger, id, 20, 2, true, ""});
  archive->NoteStation({"Alpha", "/dev/ttyUSB0", {}, {}, {}, 3600, 30, {{kSeries.logger, {}, {}}}},
                       system_clock::now());
  archive->NameLogger(kSeries.logger, "Alpha");
  EXPECT_EQ(archive->FlagsInForce({}), std::vector<archive::OperatorFlag>{flag});
  EXPECT_EQ(archive->FlagsInForce({.station = "Alpha"}), std::vector<archive::OperatorFlag>{flag});
}

// A reader reads an archive of version 2 as it is (no flags, its stations
// and records by place); the first writer upgrades it with nothing lost,
// and flags then work.
void UpgradesAVersion2Archive(const Context& c) {
  using namespace std::chrono;
  const system_clock::time_point seen{milliseconds(1700000000000)};
  const archive::StationInfo station{"Alpha", "/dev/ttyUSB0", 47.5, 12.0, 480.0, 3600, 30,
                                     {{kSeries.logger, {0.05, 0.1}, {"TDR-1", "TDR-2"}}}};
  SeriesId id = 0;
  std::vector<Record> records;
  {
    auto archive = archive::OpenArchive(c.location);
    id = archive->AddSeries(kSeries, kMasks);
    // A clock set back: two records of one time, kept by place.
    records = MakeBatch(0, 5).records;
    records.push_back(records[1]);
    archive->CommitBlocks(id, records, {3, 0, 6, records.back().time});
    archive->LogSync({seen, seen + seconds(3), kSeries.logger, id, 6, 1, true, ""});
    archive->NoteStation(station, seen);
    archive->NameLogger(kSeries.logger, station.name);
  }
  c.backend.make_version_2(c.location);
  const auto read_all = [&](const Archive& archive) {
    EXPECT_EQ(ReadAll(archive, id), records);
    std::uint64_t next = 0;
    EXPECT_EQ(TimesFrom(archive, id, 4, 5, next),
              (std::vector<std::uint32_t>{records[4].time, records[5].time}));
    EXPECT_EQ(archive.StationHistory(station.name),
              (std::vector<archive::StationVersion>{{seen, station}}));
    EXPECT_EQ(archive.SyncLog().size(), 1u);
    EXPECT_EQ(archive.Summaries().at(0).station, station.name);
  };
  const std::string before = c.backend.contents(c.location);
  {
    auto reader = archive::OpenArchive(c.location, {.access = archive::Access::kRead});
    read_all(*reader);
    EXPECT_TRUE(reader->FlagsInForce({}).empty());
  }
  EXPECT_EQ(c.backend.contents(c.location), before);
  EXPECT_EQ(c.backend.schema_version(c.location), 2);

  auto writer = archive::OpenArchive(c.location);
  EXPECT_EQ(c.backend.schema_version(c.location), kVersion);
  read_all(*writer);
  EXPECT_EQ(writer->GetPosition(id), (Position{3, 0, 6, records.back().time}));
  const archive::OperatorFlag flag = writer->AddFlag({kSeries.logger, {}, 1, 2, "fence", seen});
  EXPECT_EQ(writer->FlagsInForce({.station = station.name}),
            std::vector<archive::OperatorFlag>{flag});
  // It goes on with the keys of the installations; its depths are ranges
  // of themselves.
  writer->NoteStation(station, seen + hours(1));  // the same: nothing kept
  archive::StationInfo installed = InstalledStation();
  installed.name = station.name;
  writer->NoteStation(installed, seen + hours(2));
  EXPECT_EQ(writer->StationHistory(station.name),
            (std::vector<archive::StationVersion>{{seen, station}, {seen + hours(2), installed}}));
}

struct Case {
  const char* name;
  void (*run)(const Context&);
  bool files_only = false;  // a case of archives in files and folders
};

const Case kCases[] = {
    {"RoundTrip", RoundTrip},
    {"RecordsStoredOnce", RecordsStoredOnce},
    {"ClockSetBackKeepsEveryRecord", ClockSetBackKeepsEveryRecord},
    {"ClearedLoggerGivesANewSeries", ClearedLoggerGivesANewSeries},
    {"RangeBoundsAreInclusive", RangeBoundsAreInclusive},
    {"ReadsOnFromAPlace", ReadsOnFromAPlace},
    {"AReadEndedByItsVisitLeavesTheArchiveReady", AReadEndedByItsVisitLeavesTheArchiveReady},
    {"KeepsTheFurthestPosition", KeepsTheFurthestPosition},
    {"SyncLogKeepsEverySync", SyncLogKeepsEverySync},
    {"RefusesWhatItCannotStore", RefusesWhatItCannotStore},
    {"SurvivesAKillMidBatch", SurvivesAKillMidBatch},
    {"SurvivesAnExitWithoutClosing", SurvivesAnExitWithoutClosing},
    {"SecondWriterWaitsThenIsBusy", SecondWriterWaitsThenIsBusy},
    {"RefusesWhatIsNotItsArchive", RefusesWhatIsNotItsArchive},
    {"ReadingNeedsAnArchive", ReadingNeedsAnArchive},
    {"UpgradesAVersion1Archive", UpgradesAVersion1Archive},
    {"UpgradeKilledMidway", UpgradeKilledMidway},
    {"KeepsStationVersions", KeepsStationVersions},
    {"KeepsEveryKeyOfTheInstallations", KeepsEveryKeyOfTheInstallations},
    {"SummarisesEachLogger", SummarisesEachLogger},
    {"KeepsOperatorFlags", KeepsOperatorFlags},
    {"SyncLeavesTheFlags", SyncLeavesTheFlags},
    {"UpgradesAVersion2Archive", UpgradesAVersion2Archive},
    {"ReadOnlyArchive", ReadOnlyArchive, true},
    {"ReadableWithoutTheFolder", ReadableWithoutTheFolder, true},
    {"FullDisk", FullDisk, true},
    {"FileSizeLimit", FileSizeLimit, true},
};

// Every case with every back end it applies to.
std::vector<std::tuple<Case, Backend>> Runs() {
  std::vector<std::tuple<Case, Backend>> runs;
  for (const Backend& backend : archive_test::Backends()) {
    for (const Case& test_case : kCases) {
      if (!test_case.files_only || backend.files) runs.emplace_back(test_case, backend);
    }
  }
  return runs;
}

class ArchiveCase : public testing::TestWithParam<std::tuple<Case, Backend>> {};

TEST_P(ArchiveCase, Runs) {
  const auto& [test_case, backend] = GetParam();
  if (!backend.unavailable.empty()) GTEST_SKIP() << backend.unavailable;
  TempFolder folder;
  const std::unique_ptr<archive_test::Places> places = backend.places(folder.path());
  test_case.run(Context{backend, folder.path(), *places, places->New()});
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveCase, testing::ValuesIn(Runs()),
                         [](const testing::TestParamInfo<ArchiveCase::ParamType>& row) {
                           return std::string(std::get<0>(row.param).name) + "_" +
                                  std::get<1>(row.param).name;
                         });

}  // namespace
