// Plotting a big measurement file (560,000 records, about 53 MB): reading it,
// reading it and building the charts, the whole picture in this process, and
// `datalogger-plot` beside this program drawing it on its own. The peak
// resident memory (ru_maxrss: of this process, which only grows from one
// benchmark to the next, or of the program, from wait4) is reported beside,
// in MB and per byte of the file. The program runs first: a child's
// ru_maxrss starts from its parent's size when it is started.
//
//   plot_big_file_bench [benchmark flags]
//   plot_big_file_bench --write FILE     only writes the file
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <unistd.h>
#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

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
  if (!result.ok || result.table.RowCount() != bench_support::kBigFileRecords)
    state.SkipWithError("rows lost");
  return std::move(result.table);
}

void Report(benchmark::State& state, double peak_rss_bytes = PeakRssBytes()) {
  state.counters["file_MB"] = File().bytes / 1e6;
  state.counters["peak_rss_MB"] = peak_rss_bytes / 1e6;
  state.counters["rss_per_file_byte"] = peak_rss_bytes / File().bytes;
  state.SetItemsProcessed(
      static_cast<std::int64_t>(state.iterations() * bench_support::kBigFileRecords));
}

void BM_ReadBigFile(benchmark::State& state) {
  for (auto _ : state) {
    auto table = Read(state);
    benchmark::DoNotOptimize(table);
  }
  Report(state);
}

// The charts draw off screen; the application is made once, after the
// program has run.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "plot_big_file_bench";
  static char* argv[] = {name, nullptr};
  static const QApplication application(argc, argv);
}

// Reading, then the charts with their thinned series (what the window
// shows when it opens).
void BM_ReadAndBuildCharts(benchmark::State& state) {
  EnsureApplication();
  for (auto _ : state) {
    plotview::PlotCharts charts(Read(state), "big.txt");
    benchmark::DoNotOptimize(&charts);
  }
  Report(state);
}

// As datalogger-plot does: reading, the charts and a 1200x800 picture.
void BM_ReadAndRender(benchmark::State& state) {
  EnsureApplication();
  for (auto _ : state) {
    const QImage image = plotview::RenderPlot(Read(state), "big.txt", QSize(1200, 800));
    benchmark::DoNotOptimize(image.constBits());
  }
  Report(state);
}

// `datalogger-plot FILE --png OUT` as a process of its own; its peak
// resident memory from wait4.
void RunPlotProgram(benchmark::State& state, const std::string& program) {
  const std::string png = (File().dir / "big.png").string();
  std::vector<std::string> words = {program, File().path, "--png", png};
  std::vector<char*> args;
  for (auto& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  double peak = 0;
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (failed != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError(("cannot run " + program).c_str());
      return;
    }
    peak = std::max(peak, static_cast<double>(usage.ru_maxrss) * 1024.0);
  }
  Report(state, peak);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0)
    return bench_support::WriteBigMeasurementFile(argv[2]) ? 0 : 1;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  File();  // written before anything is measured, so its time counts nowhere
  const fs::path program = fs::path(argv[0]).parent_path() / "datalogger-plot";
  if (fs::exists(program))
    benchmark::RegisterBenchmark("BM_DataloggerPlotProgram", RunPlotProgram, program.string())
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::RegisterBenchmark("BM_ReadBigFile", BM_ReadBigFile)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ReadAndBuildCharts", BM_ReadAndBuildCharts)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_ReadAndRender", BM_ReadAndRender)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(File().dir);
  return 0;
}
