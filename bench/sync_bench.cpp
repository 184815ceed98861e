// `datalogger-cli sync` at the speed of the line, against datalogger-sim's
// bench bus on a pseudo-terminal: a revisit of a 16-sector series of which
// all but the newest day is archived, beside a full download of the same
// series; and first syncs of 1 and 16 sectors. Each is set against the
// floor of what it does: the search's wait (300 ms), the logger state's
// timed read and the blocks it read (bench_process.h).
//
// The revisit's archive is filled in this process first, by the same sync
// over the in-memory line (virtual time) from a logger that holds the
// series without its last 144 records (a day at 10 minutes).
//
// Usage: sync_bench [--bin DIR] [--baud N] [--fifo N] [--revisit]
// (--revisit: that case alone, some seconds)
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive.h"
#include "bench_process.h"
#include "collect/sync.h"
#include "logger/flash_block.h"
#include "port/memory_port.h"
#include "sim/sim_bus.h"
#include "sim/sim_flash.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

constexpr std::size_t kNewRecords = 144;

std::size_t RecordsPerSector() {
  const std::size_t words = logger::TFlashSectorHeader::FromMasks(sim::FiveQuantitySeries(0, 0).masks).RecordLength;
  return (logger::kSectorBytes / 2 - logger::kFirstRecordWord) / words;
}

// The bench bus's series without its newest `missing` records, synced into
// `archive` over the in-memory line.
void FillArchive(const fs::path& archive, int sectors, std::size_t missing) {
  port::VirtualClock clock;
  port::MemoryLine line{clock};
  sim::SimBus bus;
  sim::SimDevice& logger = bus.AddDevice(254, "T12345FE");
  logger.flash.Record(sim::FiveQuantitySeries(0, RecordsPerSector() * static_cast<std::size_t>(sectors) - missing));
  devlink::TDeviceLink link(std::make_unique<port::MemoryPort>(line, &bus, "/dev/bench"), clock);
  link.Open("/dev/bench", devlink::kStartupTimeouts);
  const auto store = archive::OpenArchive(archive.string());
  const collect::LoggerSync done = collect::SyncLogger(link, *store, {254, "T12345FE"}, {}, {});
  if (done.series.size() != 1 || !done.series[0].Complete())
    throw std::runtime_error("the archive for the revisit could not be filled");
}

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

// The number after `"key":` in a line of sync's output; none without it.
std::optional<std::size_t> Field(const std::string& line, const std::string& key) {
  const std::size_t at = line.find('"' + key + "\":");
  if (at == std::string::npos) return std::nullopt;
  return std::stoul(line.substr(at + key.size() + 3));
}

double SyncFloor(std::size_t blocks, std::uint32_t baud) {
  return devlink::Command("B").wait_ms / 1000.0 + TimedReadFloor("DI", baud) +
         static_cast<double>(blocks) * BlockFloor(baud);
}

// FillArchive in a child process of its own: a child's peak resident size
// starts from its parent's, so the bench keeps small what it spawns from.
void FillArchiveApart(const fs::path& archive, int sectors, std::size_t missing) {
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    try {
      FillArchive(archive, sectors, missing);
      _exit(0);
    } catch (const std::exception& error) {
      std::cerr << "sync_bench: " << error.what() << '\n';
      _exit(1);
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) Fail("waitpid");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the archive for the revisit could not be filled");
}

fs::path ArchiveOf(const fs::path& work, const Case& c) { return work / c.name / "archive.sqlite"; }

Result Run(const Programs& programs, const fs::path& work, const Case& c, std::uint32_t baud) {
  Result result{c, {}, 0, 0, 0, {}};
  const fs::path folder = work / c.name;
  const fs::path archive = ArchiveOf(work, c);
  Simulator simulator(programs, c.sectors, baud);
  const fs::path out = folder / "stdout.txt";
  if (c.run == Case::download) {
    result.cli = RunCli(programs, simulator.path(), {"download", "0", "--output", folder.string()}, out);
    result.blocks = static_cast<std::size_t>(c.sectors) * logger::kBlocksPerSector + 1;
    result.floor_s = TimedReadFloor("DI", baud) + static_cast<double>(result.blocks) * BlockFloor(baud);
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
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--revisit") {
      revisit_only = true;
      --i;
    } else if (i + 1 == argc) {
      std::cerr << "sync_bench: " << option << " needs a value\n";
      return 2;
    } else if (option == "--bin") bin = argv[i + 1];
    else if (option == "--baud") baud = static_cast<std::uint32_t>(std::stoul(argv[i + 1]));
    else if (option == "--fifo") fifo = std::stoul(argv[i + 1]);
    else {
      std::cerr << "usage: sync_bench [--bin DIR] [--baud N] [--fifo N] [--revisit]\n";
      return 2;
    }
  }
  const Programs programs{(bin / "datalogger-cli").string(), (bin / "datalogger-sim").string(), fifo};
  char pattern[] = "/tmp/sync_bench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("sync_bench: mkdtemp");
    return 1;
  }
  const fs::path work = pattern;
  std::vector<Case> cases = {
      {"first sync, 16 sectors", 16, Case::sync, 0},
      {"download, 16 sectors", 16, Case::download, 0},
      {"first sync, 1 sector", 1, Case::sync, 0},
      {"revisit, 16 sectors", 16, Case::sync, kNewRecords},
  };
  if (revisit_only) cases.erase(cases.begin(), cases.end() - 1);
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
      if (c.archived_missing > 0) FillArchiveApart(ArchiveOf(work, c), c.sectors, c.archived_missing);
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

  std::cout << "datalogger-cli against datalogger-sim at " << baud << " baud (receive FIFO of " << fifo
            << " bytes); " << std::thread::hardware_concurrency() << " cores\n"
            << "case                      blocks  new records   wall s  floor s   ratio   cpu %  peak RSS MiB\n";
  for (const Result& r : results) {
    char text[256];
    if (!r.failure.empty()) {
      std::snprintf(text, sizeof text, "%-24s  %s\n", r.c.name.c_str(), r.failure.c_str());
    } else {
      std::snprintf(text, sizeof text, "%-24s  %6zu  %11zu  %7.2f  %7.2f  %6.4f  %6.2f  %12.2f\n",
                    r.c.name.c_str(), r.blocks, r.records_new, r.cli.wall_s, r.floor_s,
                    r.cli.wall_s / r.floor_s, 100.0 * r.cli.cpu_s / r.cli.wall_s, MiB(r.cli.peak_rss_kib));
    }
    std::cout << text;
  }
  return 0;
}
