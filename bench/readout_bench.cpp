// The flash readout and the device selection at the speed of the line:
// runs `datalogger-cli` against `datalogger-sim` on a pseudo-terminal, paced
// at the line's rate and at ten times that, and sets what the program takes
// (wall time, CPU time, peak resident memory) against the floor that the
// protocol and the simulator's pacing leave.
//
// The floor of a block and of a timed read: bench_process.h.
//
// Usage: readout_bench [--bin DIR] [--sectors 1,4,16] [--rates 57600,576000]
//                      [--fifo N] [--selections N] [--jobs N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bench_options.h"
#include "bench_process.h"
#include "link/command_table.h"
#include "logger/flash_block.h"
#include "port/clock.h"
#include "port/serial_port.h"

// Measures the command-line program as a child process and prints its times beside a computed
// floor. Device selections run first and one after another; the readouts are then shared out to
// worker threads, which draw case numbers from one counter under a mutex and write each result
// into a slot of its own. Every run gets its own folder below a common work folder, which is
// removed at the end, and its own simulator. A run that goes wrong leaves a text in its result's
// failure field, and the printers look at that field before they use any numbers.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace bench;

// A series of whole sectors is read to the erased block 0 after it.
std::size_t BlocksRead(int sectors) {
  return static_cast<std::size_t>(sectors) * logger::kBlocksPerSector + 1;
}

// `download` reads the logger state first, then the blocks.
double DownloadFloor(int sectors, std::uint32_t baud) {
  return TimedReadFloor("DI", baud) + static_cast<double>(BlocksRead(sectors)) * BlockFloor(baud);
}

// A selection reads the probe record, the logger configuration and state.
double SelectionFloor(std::uint32_t baud) {
  return TimedReadFloor("RE", baud) + TimedReadFloor("DR", baud) + TimedReadFloor("DI", baud);
}

// Gives an empty string when the file cannot be opened or holds nothing, which RunReadout takes as
// a failed download.
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// Counts newline bytes, so a CR LF pair counts once and a last line without an ending is not
// counted.
std::size_t LineCount(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

// ---- The cases ----

struct ReadoutResult {
  int sectors = 0;
  std::uint32_t baud = 0;
  Usage cli;
  Usage sim;
  std::size_t rows = 0;
  std::string failure;
};

ReadoutResult RunReadout(const Programs& programs, const fs::path& work, int sectors,
                         std::uint32_t baud) {
  // The values go in by position, so they must follow the order of the members.
  ReadoutResult result{sectors, baud, {}, {}, 0, {}};
  // The name carries both the sector count and the speed, such as readout_4_57600, so that cases
  // running at the same time do not write into each other's output.
  const fs::path folder =
      work / ("readout_" + std::to_string(sectors) + "_" + std::to_string(baud));
  fs::create_directories(folder);
  Simulator simulator(programs, sectors, baud);
  const fs::path out = folder / "stdout.txt";
  result.cli =
      RunCli(programs, simulator.path(), {"download", "0", "--output", folder.string()}, out);
  // The simulator is the other end of the line and may stop only after the program has finished.
  // The usage it returns fills the last column of the readout table.
  result.sim = simulator.Stop();
  // The first line the program prints is used as the path of the measurement file whose rows are
  // counted.
  const std::string file = FirstLine(out);
  if (result.cli.exit_code != 0 || file.empty()) {
    result.failure = "download failed (exit " + std::to_string(result.cli.exit_code) + ")";
  } else {
    result.rows = LineCount(file) - 1;  // under the head line
  }
  return result;
}

struct SelectionResult {
  std::uint32_t baud = 0;
  double start_s = 0;      // the program's start-up and the typing alone
  double selection_s = 0;  // the rest
  // The CPU time of the selection alone, with the start-up's share taken off as for selection_s.
  double cpu_s = 0;
  long peak_rss_kib = 0;
  std::string failure;
};

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3. The list must not be empty, which holds because main keeps the
// number of repeats at 1 or more.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The operator completes the logger's entry in the device selector with its
// last character, and the selection reads the three records. The same script
// without that keystroke gives the program's start-up alone.
SelectionResult RunSelection(const Programs& programs, const fs::path& work, std::uint32_t baud,
                             int repeats) {
  SelectionResult result;
  result.baud = baud;
  const fs::path folder = work / ("selection_" + std::to_string(baud));
  fs::create_directories(folder);
  const fs::path whole = folder / "select.txt";
  const fs::path without_key = folder / "start.txt";
  // Each temporary stream closes at the end of its statement, so both scripts are on disk before
  // the program opens them.
  std::ofstream(whole) << "set ComboBox1 T12345F\ntype ComboBox1 E\nprint TDR_adr\n";
  std::ofstream(without_key) << "set ComboBox1 T12345F\nprint TDR_adr\n";
  Simulator simulator(programs, 1, baud);
  std::vector<double> start, select, cpu_start, cpu_select;
  for (int i = 0; i < repeats; ++i) {
    const fs::path out = folder / "stdout.txt";
    // The two scripts take turns, so a slow change in the machine's load falls on both series
    // alike and largely drops out of the difference. They can share one output file because only
    // the exit codes and the usage are looked at.
    const Usage s = RunCli(programs, simulator.path(), {"script", without_key.string()}, out);
    const Usage w = RunCli(programs, simulator.path(), {"script", whole.string()}, out);
    // One failed run gives up the whole series; the times stay at zero and the table shows the
    // failure text in their place.
    if (s.exit_code != 0 || w.exit_code != 0) {
      result.failure = "script failed";
      return result;
    }
    start.push_back(s.wall_s);
    select.push_back(w.wall_s);
    cpu_start.push_back(s.cpu_s);
    cpu_select.push_back(w.cpu_s);
    result.peak_rss_kib = std::max(result.peak_rss_kib, w.peak_rss_kib);
  }
  result.start_s = Median(start);
  // This is a difference of medians, not a median of differences. Starts of 0.10, 0.12 and 0.11 s
  // with whole runs of 0.40, 0.43 and 0.41 s give 0.41 - 0.11 = 0.30 s.
  result.selection_s = Median(select) - result.start_s;
  result.cpu_s = Median(cpu_select) - Median(cpu_start);
  return result;
}

// ---- Report ----

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

void PrintReadouts(std::uint32_t baud, const std::vector<ReadoutResult>& results) {
  std::cout << "\nReadout at " << baud << " baud: floor " << Fixed(BlockFloor(baud) * 1e3, 3)
            << " ms a block (" << devlink::Command("RR").wait_ms << " ms wait + "
            << devlink::Command("RR").reply_length << " bytes), state read "
            << Fixed(TimedReadFloor("DI", baud) * 1e3, 1) << " ms\n";
  std::cout << "sectors  blocks      rows   wall s  floor s   ratio  over/block ms   cpu %"
               "  peak RSS MiB  sim RSS MiB\n";
  for (const ReadoutResult& r : results) {
    // The list holds the results of all speeds; each call prints the rows of one.
    if (r.baud != baud) continue;
    char line[256];
    if (!r.failure.empty()) {
      std::snprintf(line, sizeof line, "%7d  %s\n", r.sectors, r.failure.c_str());
      std::cout << line;
      continue;
    }
    const std::size_t blocks = BlocksRead(r.sectors);
    const double floor = DownloadFloor(r.sectors, baud);
    // A wall time of 10.5 s over a floor of 10.0 s and 250 blocks gives a ratio of 1.05 and 2 ms
    // over the floor per block; 0.21 s of CPU time is then 2 %.
    std::snprintf(
        line, sizeof line, "%7d  %6zu  %8zu  %7.2f  %7.2f  %6.4f  %13.3f  %6.2f  %12.2f  %11.2f\n",
        r.sectors, blocks, r.rows, r.cli.wall_s, floor, r.cli.wall_s / floor,
        (r.cli.wall_s - floor) * 1e3 / static_cast<double>(blocks),
        100.0 * r.cli.cpu_s / r.cli.wall_s, MiB(r.cli.peak_rss_kib), MiB(r.sim.peak_rss_kib));
    std::cout << line;
  }
}

void PrintSelections(const std::vector<SelectionResult>& results) {
  std::cout << "\nDevice selection (\"RE\", \"DR\", \"DI\"), the median of the runs:\n"
               "   baud  selection ms  floor ms   ratio  start-up ms   cpu %  peak RSS MiB\n";
  for (const SelectionResult& r : results) {
    char line[256];
    if (!r.failure.empty()) {
      std::snprintf(line, sizeof line, "%7u  %s\n", r.baud, r.failure.c_str());
    } else {
      const double floor = SelectionFloor(r.baud);
      // Ratio and CPU share refer to the selection without the start-up: 0.015 s of CPU time in a
      // selection of 0.30 s is 5 %.
      std::snprintf(line, sizeof line, "%7u  %12.1f  %8.1f  %6.4f  %11.1f  %6.2f  %12.2f\n", r.baud,
                    r.selection_s * 1e3, floor * 1e3, r.selection_s / floor, r.start_s * 1e3,
                    100.0 * r.cpu_s / r.selection_s, MiB(r.peak_rss_kib));
    }
    std::cout << line;
  }
}

}  // namespace

int main(int argc, char** argv) {
  fs::path bin = OwnFolder();
  std::vector<long> sectors{1, 4, 16};
  std::vector<long> rates{port::kLineBaud, 10 * port::kLineBaud};
  int selections = 5;
  std::size_t fifo = 16;
  // Half the cores, and one where there is one core (or the count is unknown).
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency() / 2);
  if (!ParseOptions("readout_bench", argc, argv,
                    {{"--bin", "DIR", Into(bin)},
                     {"--sectors", "1,4,16", Into(sectors)},
                     {"--rates", "57600,576000", Into(rates)},
                     {"--fifo", "N", Into(fifo)},
                     {"--selections", "N", Into(selections)},
                     {"--jobs", "N", Into(jobs)}}))
    return 2;
  for (long s : sectors)
    if (s != 1 && s != 4 && s != 16) {
      std::cerr << "readout_bench: the simulator offers series of 1, 4 or 16 sectors\n";
      return 2;
    }
  const Programs programs = ProgramsIn(bin, fifo);
  const std::optional<fs::path> made = MakeWorkFolder("readout_bench");
  if (!made) return 1;
  const fs::path work = *made;

  try {
    // The selections first, one at a time: they are short.
    std::vector<SelectionResult> selection_results;
    for (long baud : rates)
      selection_results.push_back(
          RunSelection(programs, work, static_cast<std::uint32_t>(baud), selections));

    // The readouts side by side, each with its own simulator; the longest
    // first, so that the others fit in beside it.
    struct Case {
      int sectors;
      std::uint32_t baud;
    };
    std::vector<Case> cases;
    for (long s : sectors)
      for (long baud : rates)
        cases.push_back({static_cast<int>(s), static_cast<std::uint32_t>(baud)});
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) {
      return DownloadFloor(a.sectors, a.baud) > DownloadFloor(b.sectors, b.baud);
    });
    std::vector<ReadoutResult> readout_results(cases.size());
    std::mutex mutex;
    std::size_t next = 0;
    auto worker = [&] {
      for (;;) {
        std::size_t index = 0;
        {
          std::lock_guard lock(mutex);
          if (next == cases.size()) return;
          index = next++;
        }
        try {
          readout_results[index] =
              RunReadout(programs, work, cases[index].sectors, cases[index].baud);
        } catch (const std::exception& error) {
          readout_results[index] = {cases[index].sectors, cases[index].baud, {}, {}, 0,
                                    error.what()};
        }
        std::lock_guard lock(mutex);
        std::cerr << "readout_bench: " << cases[index].sectors << " sectors at "
                  << cases[index].baud << " baud done\n";
      }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::min<std::size_t>(jobs, cases.size()); ++t)
      threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    std::sort(readout_results.begin(), readout_results.end(),
              [](const ReadoutResult& a, const ReadoutResult& b) { return a.sectors < b.sectors; });

    std::cout << "datalogger-cli against datalogger-sim on a pseudo-terminal (receive FIFO of "
              << fifo << " bytes); " << std::thread::hardware_concurrency() << " cores\n";
    for (long baud : rates) PrintReadouts(static_cast<std::uint32_t>(baud), readout_results);
    PrintSelections(selection_results);
  } catch (const std::exception& error) {
    std::cerr << "readout_bench: " << error.what() << '\n';
    fs::remove_all(work);
    return 1;
  }
  fs::remove_all(work);
  return 0;
}
