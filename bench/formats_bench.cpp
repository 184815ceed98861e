// The field's formats of a station: 4 loggers of 200,000 records each (the
// demo field site's five quantities, 13 channels, error codes now and then)
// stored in an SQLite archive in $TMPDIR, merged by time and exported to
// netCDF and to CSV (one file); the netCDF of loggers whose clocks run a
// minute apart is a file per logger, that of loggers in step one file with
// the loggers stacked (after a first walk that finds them in step). And one
// logger's series of 200,000 records, through the formats and through the
// series' own CSV export. Each export runs in a child process of its own, from a
// parent that stays small (the archive is filled in another child), so its
// wall time, CPU time and peak resident size are the export's own.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "exports/series_export.h"
#include "formats/archive_stream.h"
#include "formats/export_files.h"
#include "sim/sim_flash.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecords = 200000;
constexpr int kLoggers = 4;
constexpr int kRuns = 5;

struct Figures {
  double wall_s = 0;
  double cpu_s = 0;
  double peak_rss_mib = 0;
  std::uintmax_t bytes = 0;
};

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// `work` in a child process; false from it is a failed run.
Figures InChild(const std::function<bool()>& work, const fs::path& output) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::cerr << "formats_bench: a run failed\n";
    std::exit(1);
  }
  Figures figures;
  figures.wall_s = std::chrono::duration<double>(end - start).count();
  figures.cpu_s = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  figures.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(output, ignored))
    if (entry.is_regular_file()) figures.bytes += entry.file_size();
  return figures;
}

// Loggers "apart" run a minute apart; loggers "in-step" record at the
// same times.
std::string Logger(const std::string& kind, int n) { return kind + "-" + std::to_string(n); }

void Fill(const std::string& location) {
  const sim::SimSeries series = sim::FiveQuantitySeries(0, kRecords);
  auto store = archive::OpenArchive(location);
  std::vector<archive::Record> records;
  records.reserve(kRecords);
  for (const std::string kind : {"apart", "in-step"})
    for (int n = 0; n < kLoggers; ++n) {
      const auto shift = static_cast<std::uint32_t>(kind == "apart" ? 60 * n : 0);
      records.clear();
      for (const sim::SimRecord& record : series.records)
        records.push_back({record.time + shift, record.values});
      const auto id = store->AddSeries({Logger(kind, n), 0, records.front().time}, series.masks);
      store->CommitBlocks(id, records, {0, 0, records.size(), records.back().time});
    }
}

formats::ExportSelection Station(const std::string& kind, int loggers) {
  formats::ExportSelection selection;
  selection.station = {"Karolinenfeld", 47.8912, 12.1234, 475.0};
  selection.of_station = loggers > 1;
  for (int n = 0; n < loggers; ++n) {
    formats::LoggerSource& logger = selection.loggers.emplace_back();
    logger.logger = Logger(kind, n);
    logger.offsets.without_visit = 3600;
    logger.versions = {{0, selection.station, {0.05, 0.1, 0.2, 0.5}, {}}};
  }
  return selection;
}

// As `export --station` does it: the quality checks' walk over each
// logger's records first; for netCDF, one stacked file while the loggers'
// records come in step, else a second walk into a file each.
bool ExportFormats(const std::string& location, const std::string& kind, int loggers,
                   formats::FileFormat format, const fs::path& output) {
  const auto store = archive::OpenArchive(location, {.access = archive::Access::kRead});
  auto source = formats::OpenExportSource(*store, Station(kind, loggers));
  formats::FilesRequest request{.format = format,
                                .output = output,
                                .netcdf = {},
                                .flags = formats::CheckExport(*store, Station(kind, loggers))};
  const auto written = [&](const exports::ExportOutcome& outcome) {
    return outcome.status == exports::ExportStatus::written &&
           outcome.records == kRecords * static_cast<std::size_t>(loggers);
  };
  if (format == formats::FileFormat::netcdf && loggers > 1) {
    formats::InStepStream in_step(*source->records, static_cast<std::size_t>(loggers));
    request.stack_loggers = true;
    try {
      return written(formats::WriteExportFiles(source->metadata, in_step, request));
    } catch (const formats::NotInStep&) {
      request.stack_loggers = false;
      source = formats::OpenExportSource(*store, Station(kind, loggers));
    }
  }
  return written(formats::WriteExportFiles(source->metadata, *source->records, request));
}

bool ExportSeriesCsv(const std::string& location, const fs::path& output) {
  const auto store = archive::OpenArchive(location, {.access = archive::Access::kRead});
  const exports::ExportOutcome outcome = exports::ExportSeries(
      *store, {.series = 1, .format = exports::ExportFormat::csv, .output = output});
  return outcome.status == exports::ExportStatus::written && outcome.records == kRecords;
}

}  // namespace

int main() {
  std::string name = (fs::temp_directory_path() / "formats-bench-XXXXXX").string();
  const fs::path folder = mkdtemp(name.data());
  const std::string location = (folder / "archive.sqlite").string();
  InChild([&] { return Fill(location), true; }, folder / "none");

  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> run;
  };
  const std::vector<Case> cases{
      {"station, 4 x 200,000 apart, netCDF (4 files)",
       [&](const fs::path& out) {
         return ExportFormats(location, "apart", kLoggers, formats::FileFormat::netcdf, out);
       }},
      {"station, 4 x 200,000 in step, netCDF (1 file, stacked)",
       [&](const fs::path& out) {
         return ExportFormats(location, "in-step", kLoggers, formats::FileFormat::netcdf, out);
       }},
      {"station, 4 x 200,000 apart, CSV",
       [&](const fs::path& out) {
         return ExportFormats(location, "apart", kLoggers, formats::FileFormat::csv, out);
       }},
      {"logger, 200,000, netCDF",
       [&](const fs::path& out) {
         return ExportFormats(location, "apart", 1, formats::FileFormat::netcdf, out);
       }},
      {"logger, 200,000, CSV",
       [&](const fs::path& out) {
         return ExportFormats(location, "apart", 1, formats::FileFormat::csv, out);
       }},
      {"series, 200,000, CSV (export SERIES)",
       [&](const fs::path& out) { return ExportSeriesCsv(location, out); }},
  };
  std::printf("| case | wall s | cpu s | peak RSS MiB | MB written |\n|---|---|---|---|---|\n");
  for (const Case& c : cases) {
    std::vector<Figures> runs;
    for (int run = 0; run < kRuns; ++run) {
      const fs::path out = folder / "out";
      fs::remove_all(out);
      fs::create_directories(out);
      runs.push_back(InChild([&] { return c.run(out); }, out));
    }
    std::sort(runs.begin(), runs.end(),
              [](const Figures& a, const Figures& b) { return a.wall_s < b.wall_s; });
    const Figures& median = runs[runs.size() / 2];
    double peak = 0;
    for (const Figures& f : runs) peak = std::max(peak, f.peak_rss_mib);
    std::printf("| %s | %.3f | %.3f | %.1f | %.1f |\n", c.name, median.wall_s, median.cpu_s, peak,
                static_cast<double>(median.bytes) / 1e6);
  }
  fs::remove_all(folder);
  return 0;
}
