// The export of a stored series of 200,000 records of the demo field site
// (all five quantities, 13 channels, error codes now and then) to CSV and
// to the measurement file, as `datalogger-cli export` writes them: from
// the archive, through the writers, into a file put in place by a rename.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "exports/series_export.h"
#include "sim/sim_flash.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecords = 200000;

class TempFolder {
 public:
  TempFolder() {
    std::string name = (fs::temp_directory_path() / "export-bench-XXXXXX").string();
    path_ = mkdtemp(name.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The archive with the series, stored once for every benchmark.
struct StoredSeries {
  StoredSeries() {
    const sim::SimSeries series = sim::FiveQuantitySeries(0, kRecords);
    std::vector<archive::Record> records;
    records.reserve(kRecords);
    for (const sim::SimRecord& record : series.records)
      records.push_back({record.time, record.values});
    auto writer = archive::OpenArchive((folder.path() / "archive.sqlite").string());
    id = writer->AddSeries({"T12345FE", 0, records.front().time}, series.masks);
    writer->CommitBlocks(id, records, {0, 0, records.size(), records.back().time});
  }
  TempFolder folder;
  archive::SeriesId id = 0;
};

const StoredSeries& Stored() {
  static const StoredSeries stored;
  return stored;
}

// Arg 0: the measurement file; 1: CSV.
void BM_ExportSeries(benchmark::State& state) {
  const StoredSeries& stored = Stored();
  auto store = archive::OpenArchive((stored.folder.path() / "archive.sqlite").string(),
                                    {.access = archive::Access::kRead});
  const exports::ExportRequest request{.series = stored.id,
                                       .format = state.range(0) == 1
                                                     ? exports::ExportFormat::csv
                                                     : exports::ExportFormat::measurement,
                                       .output = stored.folder.path()};
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    const exports::ExportOutcome outcome = exports::ExportSeries(*store, request);
    if (outcome.status != exports::ExportStatus::written || outcome.records != kRecords) {
      state.SkipWithError("the export failed");
      break;
    }
    bytes = fs::file_size(outcome.path);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRecords));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ExportSeries)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("csv")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
