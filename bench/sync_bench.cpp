// `datalogger-cli sync` at the speed of the line, against datalogger-sim's
// bench bus on a pseudo-terminal: a revisit of a 16-sector series of which
// all but the newest day is archived, beside a full download of the same
// series; and first syncs of 1 and 16 sectors. Each is set against the
// floor of what it does: the search's wait (300 ms), the logger state's
// timed read, the blocks it read and the clock's timed read after them
// (bench_process.h).
//
// The revisit's archive is filled in this process first, by the same sync
// over the in-memory line (virtual time) from a logger that holds the
// series without its last 144 records (a day at 10 minutes).
//
// Usage: sync_bench [--bin DIR] [--baud N] [--fifo N] [--revisit | --quick]
// (--revisit: that case alone, some seconds; --quick: the revisit and the
// first sync of 1 sector, half a minute)
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive_fill.h"
#include "bench_options.h"
#include "bench_process.h"
#include "logger/flash_block.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

constexpr std::size_t kNewRecords = 144;

struct Case {
  std::string name;
  int sectors = 16;
  enum { sync, download } run = sync;
  std::size_t archived_missing = 0;  // 0: an empty archive
};

struct Result {
  Case c;
  Usage cli;
  std::size_t blocks = 0;
  std::size_t records_new = 0;
  double floor_s = 0;
  std::string failure;
};

double SyncFloor(std::size_t blocks, std::uint32_t baud) {
  return devlink::Command("B").wait_ms / 1000.0 + TimedReadFloor("DI", baud) +
         static_cast<double>(blocks) * BlockFloor(baud) + TimedReadFloor("DT", baud);
}

fs::path ArchiveOf(const fs::path& work, const Case& c) { return work / c.name / "archive.sqlite"; }

Result Run(const Programs& programs, const fs::path& work, const Case& c, std::uint32_t baud) {
  Result result{c, {}, 0, 0, 0, {}};
  const fs::path folder = work / c.name;
  const fs::path archive = ArchiveOf(work, c);
  Simulator simulator(programs, c.sectors, baud);
  const fs::path out = folder / "stdout.txt";
  if (c.run == Case::download) {
    result.cli =
        RunCli(programs, simulator.path(), {"download", "0", "--output", folder.string()}, out);
    result.blocks = static_cast<std::size_t>(c.sectors) * logger::kBlocksPerSector + 1;
    result.floor_s =
        TimedReadFloor("DI", baud) + static_cast<double>(result.blocks) * BlockFloor(baud);
    if (result.cli.exit_code != 0) result.failure = "download failed";
    return result;
  }
  result.cli = RunCli(programs, simulator.path(), {"sync", "--archive", archive.string()}, out);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  const auto blocks = Field(line, "blocks_read");
  const auto records_new = Field(line, "records_new");
  if (result.cli.exit_code != 0 || !blocks || !records_new ||
      line.find("\"complete\":true") == std::string::npos) {
    result.failure = "sync failed (exit " + std::to_string(result.cli.exit_code) + "): " + line;
    return result;
  }
  result.blocks = *blocks;
  result.records_new = *records_new;
  result.floor_s = SyncFloor(result.blocks, baud);
  return result;
}

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  fs::path bin = OwnFolder();
  std::uint32_t baud = port::kLineBaud;
  std::size_t fifo = 16;
  bool revisit_only = false;
  bool quick = false;
  if (!ParseOptions("sync_bench", argc, argv,
                    {{"--bin", "DIR", Into(bin)},
                     {"--baud", "N", Into(baud)},
                     {"--fifo", "N", Into(fifo)},
                     {"--revisit", "", Set(revisit_only)},
                     {"--quick", "", Set(quick)}}))
    return 2;
  const Programs programs = ProgramsIn(bin, fifo);
  const std::optional<fs::path> made = MakeWorkFolder("sync_bench");
  if (!made) return 1;
  const fs::path work = *made;
  std::vector<Case> cases = {
      {"first sync, 16 sectors", 16, Case::sync, 0},
      {"download, 16 sectors", 16, Case::download, 0},
      {"first sync, 1 sector", 1, Case::sync, 0},
      {"revisit, 16 sectors", 16, Case::sync, kNewRecords},
  };
  if (revisit_only) cases.erase(cases.begin(), cases.end() - 1);
  if (quick) cases.erase(cases.begin(), cases.end() - 2);
  std::vector<Result> results(cases.size());
  auto run = [&](std::size_t i) {
    try {
      results[i] = Run(programs, work, cases[i], baud);
    } catch (const std::exception& error) {
      results[i] = {cases[i], {}, 0, 0, 0, error.what()};
    }
  };
  // The archives first, before any thread; the short revisit alone, then
  // the long runs side by side.
  try {
    for (const Case& c : cases) {
      fs::create_directories(work / c.name);
      if (c.archived_missing > 0)
        FillArchiveApart(ArchiveOf(work, c).string(), c.sectors, c.archived_missing);
    }
  } catch (const std::exception& error) {
    std::cerr << "sync_bench: " << error.what() << '\n';
    fs::remove_all(work);
    return 1;
  }
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].archived_missing > 0) run(i);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].archived_missing == 0) threads.emplace_back(run, i);
  }
  for (auto& t : threads) t.join();
  fs::remove_all(work);

  std::cout << "datalogger-cli against datalogger-sim at " << baud << " baud (receive FIFO of "
            << fifo << " bytes); " << std::thread::hardware_concurrency() << " cores\n"
            << "case                      blocks  new records   wall s  floor s   ratio   cpu %  "
               "peak RSS MiB\n";
  for (const Result& r : results) {
    char text[256];
    if (!r.failure.empty()) {
      std::snprintf(text, sizeof text, "%-24s  %s\n", r.c.name.c_str(), r.failure.c_str());
    } else {
      std::snprintf(text, sizeof text, "%-24s  %6zu  %11zu  %7.2f  %7.2f  %6.4f  %6.2f  %12.2f\n",
                    r.c.name.c_str(), r.blocks, r.records_new, r.cli.wall_s, r.floor_s,
                    r.cli.wall_s / r.floor_s, 100.0 * r.cli.cpu_s / r.cli.wall_s,
                    MiB(r.cli.peak_rss_kib));
    }
    std::cout << text;
  }
  return 0;
}
