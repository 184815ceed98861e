// The readout's work per block once the reply is in: walking the records
// into the measurement file, and finding the series in the sector table.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "logger/flash_block.h"
#include "logger/logger_state.h"
#include "logger/measurement_export.h"
#include "port/bytes.h"
#include "sim/sim_flash.h"

namespace {

// One whole sector of five-quantity records (2184 records), decoded.
const std::vector<logger::TFlashBlock>& Sector() {
  static const std::vector<logger::TFlashBlock> blocks = [] {
    sim::SimFlash flash;
    flash.Record(sim::FiveQuantitySeries(0, 2184));
    std::vector<logger::TFlashBlock> decoded;
    for (std::size_t k = 0; k < logger::kBlocksPerSector; ++k) {
      const std::string reply = flash.Answer(0, static_cast<std::uint8_t>(k));
      decoded.push_back(logger::DecodeFlashBlock(port::AsBytes(reply)));
    }
    return decoded;
  }();
  return blocks;
}

void WalkSector(logger::TRecordWalker& walker, logger::TRecordSink& sink) {
  const auto& blocks = Sector();
  walker.StartSector(logger::TFlashSectorHeader::FromBlock(blocks[0]), sink);
  walker.Walk(blocks[0], logger::kFirstRecordWord, sink);
  for (std::size_t k = 1; k < blocks.size(); ++k) walker.Walk(blocks[k], 0, sink);
}

// The walk alone.
class CountingSink final : public logger::TRecordSink {
 public:
  void TimeField(std::uint32_t seconds) override { sum_ += seconds; }
  void ValueField(int quantity, std::uint16_t word) override { sum_ += quantity + word; }
  void EndRow() override { ++rows_; }
  std::uint64_t sum_ = 0;
  std::uint64_t rows_ = 0;
};

void BM_WalkSector(benchmark::State& state) {
  CountingSink sink;
  for (auto _ : state) {
    logger::TRecordWalker walker;
    WalkSector(walker, sink);
    benchmark::DoNotOptimize(sink.sum_);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(sink.rows_));
  state.counters["blocks/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * logger::kBlocksPerSector),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkSector)->Unit(benchmark::kMicrosecond);

// The walk with the export writer: the text of every field, to /dev/null.
void BM_WalkSectorIntoExport(benchmark::State& state) {
  const auto mode =
      state.range(0) == 0 ? logger::DisplayMode::moisture : logger::DisplayMode::permittivity;
  logger::TMeasurementExport file(mode);
  if (!file.Open("/dev/null")) state.SkipWithError("cannot open /dev/null");
  file.WriteHeadLine(logger::TFlashSectorHeader::FromBlock(Sector()[0]).Masks);
  for (auto _ : state) {
    logger::TRecordWalker walker;
    WalkSector(walker, file);
  }
  if (!file.Close()) state.SkipWithError("the export failed");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2184));
  state.counters["blocks/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * logger::kBlocksPerSector),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkSectorIntoExport)->Arg(0)->Arg(1)->ArgName("eps")->Unit(benchmark::kMicrosecond);

// A table in which every series is one sector long (the longest list), and
// one in which one series fills all but the free slot.
logger::SectorTable Table(bool one_series) {
  logger::SectorTable table{};
  for (std::size_t s = 0; s < logger::kSectorCount; ++s) {
    table[3 * s] = static_cast<std::uint8_t>(one_series ? 0 : s);
    table[3 * s + 1] = 0xFF;
    table[3 * s + 2] = 0xFA;
  }
  table[3 * 31] = logger::kFreeSectorTag;
  return table;
}

void BM_WalkSectorTable(benchmark::State& state) {
  const logger::SectorTable table = Table(state.range(0) == 1);
  for (auto _ : state) benchmark::DoNotOptimize(logger::WalkSectorTable(table));
}
BENCHMARK(BM_WalkSectorTable)->Arg(0)->Arg(1)->ArgName("one_series");

}  // namespace

BENCHMARK_MAIN();
