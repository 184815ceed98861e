// Reading a full flash's measurement file back: about 200,000 rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "plot/measurement_reader.h"

namespace {

// Builds one synthetic measurement text on first use and times how fast it is read back, once
// straight from memory and once through a file on disk, with both rates counted in rows so they
// can be set side by side.
constexpr int kRows = 200000;

// Rows of M1 M2 T1 T2 S1 AUX_T1 a minute apart, with an error code now and
// then, as the readout writes them.
std::string FullFlashFile() {
  std::string text = "  date      time  \tM1\tM2\tT1\tT2\tS1\tAUX_T1\t\r\n";
  char row[160];
  for (int i = 0; i < kRows; ++i) {
    const int minutes = i;
    // Months of 28 days keep every date valid. Row 199999 falls on day 1 + 138 % 28 = 27 of month
    // 1 + 4 = 5, at 21:19.
    const int day = 1 + minutes / 1440 % 28, hour = minutes / 60 % 24, minute = minutes % 60;
    const int month = 1 + minutes / (1440 * 28) % 12;
    const char* moisture2 = i % 997 == 0 ? "ERR003" : "31.4";
    std::snprintf(row, sizeof row, "2011-%d-%d  %d:%d:0 \t%3.1f\t%s\t%3.1f\t%3.1f\t%d\t%s\t\r\n",
                  month, day, hour, minute, 20.0 + (i % 300) * 0.1, moisture2,
                  -5.0 + (i % 200) * 0.1, 12.5, 100 + i % 50, i % 1001 == 0 ? "ERR00" : "18.3");
    text += row;
  }
  return text;
}

const std::string& File() {
  static const std::string text = FullFlashFile();
  return text;
}

void BM_ParseFullFlashFile(benchmark::State& state) {
  for (auto _ : state) {
    auto result = plot::ParseMeasurementFile(File());
    benchmark::DoNotOptimize(result);
    // A parse that drops rows would only look faster, so a wrong count is reported as an error.
    if (result.table.RowCount() != kRows) state.SkipWithError("rows lost");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * File().size()));
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ParseFullFlashFile)->Unit(benchmark::kMillisecond);

void BM_ReadFullFlashFileFromDisk(benchmark::State& state) {
  const auto path = (std::filesystem::temp_directory_path() / "plot_reader_bench.txt").string();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // first read.
  std::ofstream(path, std::ios::binary) << File();
  for (auto _ : state) {
    auto result = plot::ReadMeasurementFile(path);
    benchmark::DoNotOptimize(result);
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadFullFlashFileFromDisk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
