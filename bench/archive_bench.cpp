// The archive with 200,000 records: storing them as a sync does, one commit
// per block or per sector, and streaming them back as an export does.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 200000;
// All five quantities, two channels each: ten value words a record.
constexpr archive::ChannelMasks kMasks{0x03, 0x03, 0x03, 0x03, 0x03, 0, 0, 0, 0};
const archive::SeriesKey kSeries{"T12345FE", 0, 200000000};

class TempFolder {
 public:
  TempFolder() {
    std::string name = (fs::temp_directory_path() / "archive-bench-XXXXXX").string();
    path_ = mkdtemp(name.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string Archive() const { return (path_ / "archive.sqlite").string(); }

 private:
  fs::path path_;
};

std::vector<archive::Record> Records() {
  std::vector<archive::Record> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    const auto n = static_cast<std::uint16_t>(i);
    records.push_back(
        {kSeries.first_time + 600u * static_cast<std::uint32_t>(i),
         {n, static_cast<std::uint16_t>(n + 1), 2932, 2940, 512, 600, 2800, 2810, 10130, 10135}});
  }
  return records;
}

// Commits `records` in groups of `per_commit`, each with its position.
void Store(archive::Archive& archive, archive::SeriesId id,
           const std::vector<archive::Record>& records, std::size_t per_commit) {
  for (std::size_t first = 0; first < records.size(); first += per_commit) {
    const std::size_t count = std::min(per_commit, records.size() - first);
    const std::size_t block = (first + count) / 10;
    archive.CommitBlocks(
        id, std::span(records).subspan(first, count),
        {static_cast<std::uint8_t>(block / 256 % 32), static_cast<std::uint8_t>(block % 256),
         first + count, records[first + count - 1].time});
  }
}

// Arg: records a commit (10: one block of these records; 2184: a sector).
void BM_StoreRecords(benchmark::State& state) {
  const std::vector<archive::Record> records = Records();
  for (auto _ : state) {
    TempFolder folder;
    auto archive = archive::OpenArchive(folder.Archive());
    const archive::SeriesId id = archive->AddSeries(kSeries, kMasks);
    Store(*archive, id, records, static_cast<std::size_t>(state.range(0)));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_StoreRecords)
    ->Arg(10)
    ->Arg(2184)
    ->ArgName("per_commit")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same records again: a resumed sync that reads blocks already stored.
void BM_StoreRecordsAgain(benchmark::State& state) {
  const std::vector<archive::Record> records = Records();
  TempFolder folder;
  auto archive = archive::OpenArchive(folder.Archive());
  const archive::SeriesId id = archive->AddSeries(kSeries, kMasks);
  Store(*archive, id, records, 2184);
  for (auto _ : state) Store(*archive, id, records, 2184);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_StoreRecordsAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 0: every record; 1: the middle half, by a time range.
void BM_StreamRecords(benchmark::State& state) {
  const std::vector<archive::Record> records = Records();
  TempFolder folder;
  archive::SeriesId id = 0;
  {
    auto writer = archive::OpenArchive(folder.Archive());
    id = writer->AddSeries(kSeries, kMasks);
    Store(*writer, id, records, kRecords);
  }
  auto archive = archive::OpenArchive(folder.Archive(), {.access = archive::Access::kRead});
  archive::TimeRange range;
  if (state.range(0) == 1) range = {records[kRecords / 4].time, records[3 * kRecords / 4 - 1].time};
  std::uint64_t streamed = 0;
  for (auto _ : state) {
    std::uint64_t sum = 0;
    archive->ForEachRecord(id, range, [&](const archive::RecordView& record) {
      sum += record.time + record.words[0] + record.words[9];
      ++streamed;
    });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(streamed));
}
BENCHMARK(BM_StreamRecords)->Arg(0)->Arg(1)->ArgName("range")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
