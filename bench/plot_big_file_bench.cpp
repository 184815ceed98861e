// Plotting a big measurement file (560,000 records, about 53 MB): reading it,
// reading it and building the charts, and the whole picture as
// `datalogger-plot` paints it. The peak resident memory of the process
// (ru_maxrss) is reported beside, in MB and per byte of the file.
//
//   plot_big_file_bench [benchmark flags]
//   plot_big_file_bench --write FILE     only writes the file (plot_peak_rss.sh)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

#include "big_measurement_file.h"
#include "plot/measurement_reader.h"
#include "plotview/plot_charts.h"

namespace {

namespace fs = std::filesystem;

double PeakRssBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;  // Linux counts KiB
}

struct BigFile {
  fs::path dir;
  std::string path;
  double bytes = 0;
};

const BigFile& File() {
  static const BigFile file = [] {
    BigFile f;
    f.dir = fs::temp_directory_path() / ("plot_big_file_bench_" + std::to_string(::getpid()));
    fs::create_directories(f.dir);
    f.path = (f.dir / "big.txt").string();
    if (!bench_support::WriteBigMeasurementFile(f.path)) {
      std::cerr << "cannot write " << f.path << '\n';
      std::exit(1);
    }
    f.bytes = static_cast<double>(fs::file_size(f.path));
    return f;
  }();
  return file;
}

plot::MeasurementTable Read(benchmark::State& state) {
  auto result = plot::ReadMeasurementFile(File().path);
  if (!result.ok || result.table.RowCount() != bench_support::kBigFileRecords) state.SkipWithError("rows lost");
  return std::move(result.table);
}

void Report(benchmark::State& state) {
  state.counters["file_MB"] = File().bytes / 1e6;
  state.counters["peak_rss_MB"] = PeakRssBytes() / 1e6;
  state.counters["rss_per_file_byte"] = PeakRssBytes() / File().bytes;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * bench_support::kBigFileRecords));
}

void BM_ReadBigFile(benchmark::State& state) {
  for (auto _ : state) {
    auto table = Read(state);
    benchmark::DoNotOptimize(table);
  }
  Report(state);
}
BENCHMARK(BM_ReadBigFile)->Unit(benchmark::kMillisecond);

// Reading, then the charts with their thinned series (what the window
// shows when it opens).
void BM_ReadAndBuildCharts(benchmark::State& state) {
  for (auto _ : state) {
    plotview::PlotCharts charts(Read(state), "big.txt");
    benchmark::DoNotOptimize(&charts);
  }
  Report(state);
}
BENCHMARK(BM_ReadAndBuildCharts)->Unit(benchmark::kMillisecond);

// As datalogger-plot does: reading, the charts and a 1200x800 picture.
void BM_ReadAndRender(benchmark::State& state) {
  for (auto _ : state) {
    const QImage image = plotview::RenderPlot(Read(state), "big.txt", QSize(1200, 800));
    benchmark::DoNotOptimize(image.constBits());
  }
  Report(state);
}
BENCHMARK(BM_ReadAndRender)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0)
    return bench_support::WriteBigMeasurementFile(argv[2]) ? 0 : 1;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qt_argc = 1;
  QApplication application(qt_argc, argv);
  File();  // written before anything is measured, so its time counts nowhere
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(File().dir);
  return 0;
}
