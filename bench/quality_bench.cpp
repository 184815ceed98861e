// The quality checks of a year of one logger (52,560 records at 10 minutes,
// four moisture and four soil temperature channels, at four depths) against
// that logger's export: the CSV export, as `datalogger-cli export --logger L
// --format csv` writes it, from the archive into a file, its walk of the
// checks included. Goal: the checks take at most a tenth of the export.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "formats/archive_stream.h"
#include "formats/export_files.h"
#include "formats/record_flags.h"
#include "quality/series_checks.h"
#include "sim/field_site.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecords = 52560;
constexpr std::uint32_t kStart = 820540800;  // 2026-01-01 00:00:00 of the logger's clock
const logger::TChannelMasks kMasks{0x0F, 0x0F, 0, 0, 0, 0, 0, 0, 0};

class TempFolder {
 public:
  TempFolder() {
    std::string name = (fs::temp_directory_path() / "quality-bench-XXXXXX").string();
    path_ = mkdtemp(name.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The archive with the logger's year, stored once for every benchmark.
struct StoredYear {
  StoredYear() {
    const sim::FieldSite site;
    std::vector<archive::Record> records;
    records.reserve(kRecords);
    for (std::size_t i = 0; i < kRecords; ++i) {
      const auto time = kStart + static_cast<std::uint32_t>(600 * i);
      records.push_back({time, site.Values(kMasks, time)});
    }
    auto writer = archive::OpenArchive(Location());
    const auto id = writer->AddSeries({"T12345FE", 0, records.front().time}, kMasks);
    writer->CommitBlocks(id, records, {0, 0, records.size(), records.back().time});
  }
  std::string Location() const { return (folder.path() / "archive.sqlite").string(); }
  TempFolder folder;
};

const StoredYear& Stored() {
  static const StoredYear stored;
  return stored;
}

formats::ExportSelection Logger() {
  formats::ExportSelection selection;
  selection.station = {"Karolinenfeld", 47.8912, 12.1234, 475.0};
  formats::LoggerSource& logger = selection.loggers.emplace_back();
  logger.logger = "T12345FE";
  logger.offsets.without_visit = 3600;
  logger.versions = {{0, selection.station, {0.05, 0.1, 0.2, 0.5}, {}}};
  return selection;
}

// The logger's records as the checks take them, read from the archive.
std::vector<quality::ChannelSeries> ChecksInput() {
  const auto store = archive::OpenArchive(Stored().Location(), {.access = archive::Access::kRead});
  auto source = formats::OpenExportSource(*store, Logger());
  const formats::LoggerMetadata& logger = source->metadata.loggers.front();
  std::vector<quality::ChannelSeries> channels;
  for (std::size_t c = 0; c < logger.channels.size(); ++c) {
    const formats::ChannelMetadata& channel = logger.channels[c];
    channels.push_back(
        {.quantity = formats::CheckedQuantity(channel.quantity, source->metadata.mode),
         .head = channel.head,
         .depth = formats::CheckedDepth(logger.versions.front().places[c].depth)});
  }
  while (const formats::StreamRecord* record = source->records->Next())
    for (std::size_t c = 0; c < channels.size(); ++c) {
      const formats::Cell& cell = record->cells[c];
      channels[c].samples.push_back(
          {record->utc * 1000, cell.kind == formats::CellKind::value
                                   ? std::optional<double>(cell.value)
                                   : std::nullopt});
    }
  return channels;
}

void BM_LoggerCsvExport(benchmark::State& state) {
  const StoredYear& stored = Stored();
  const TempFolder output;
  for (auto _ : state) {
    const auto store = archive::OpenArchive(stored.Location(), {.access = archive::Access::kRead});
    auto source = formats::OpenExportSource(*store, Logger());
    const formats::FilesRequest request{.format = formats::FileFormat::csv,
                                        .output = output.path() / "year.csv",
                                        .netcdf = {},
                                        .flags = formats::CheckExport(*store, Logger())};
    const exports::ExportOutcome outcome =
        formats::WriteExportFiles(source->metadata, *source->records, request);
    if (outcome.status != exports::ExportStatus::written || outcome.records != kRecords) {
      state.SkipWithError("the export failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRecords));
}
BENCHMARK(BM_LoggerCsvExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QualityChecks(benchmark::State& state) {
  const std::vector<quality::ChannelSeries> channels = ChecksInput();
  if (channels.size() != 8 || channels.front().samples.size() != kRecords) {
    state.SkipWithError("the year was not read back");
    return;
  }
  std::size_t flagged = 0;
  for (auto _ : state) {
    const std::vector<quality::ChannelFlags> flags = quality::CheckChannels(channels);
    flagged = 0;
    for (const quality::ChannelFlags& channel : flags)
      for (const quality::Flags value : channel.flags) flagged += value != 0;
    benchmark::DoNotOptimize(flagged);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRecords));
  state.counters["flagged"] = static_cast<double>(flagged);
}
BENCHMARK(BM_QualityChecks)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
