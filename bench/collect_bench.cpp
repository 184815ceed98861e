// `datalogger-cli collect` at the speed of the line, into PostgreSQL:
//
// - eight stations, each datalogger-sim's 1-sector bench bus on a
//   pseudo-terminal of its own, collected at once into one database,
//   against each station's own `sync` into a database of its own, run one
//   at a time (goal: the collect within 1.1 of the slowest of them);
// - a revisit (the archive holds all but the newest 144 records) synced
//   into PostgreSQL and into SQLite (goal: within 1.05 of SQLite), the
//   median of some runs each, the archive filled afresh before each.
//
// The server is DATALOGGER_TEST_POSTGRESQL's when it is set, else a
// throwaway cluster of scripts/postgres-test-cluster.sh for the run; every
// database the bench makes is dropped at its end.
//
// Usage: collect_bench [--bin DIR] [--stations N] [--baud N] [--fifo N] [--runs N]
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive_fill.h"
#include "bench_databases.h"
#include "bench_options.h"
#include "bench_process.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

constexpr std::size_t kNewRecords = 144;

// The PostgreSQL server of the run: the one the environment names, or a
// cluster of its own, stopped and removed at the end.
class Server {
 public:
  Server() {
    if (const char* given = std::getenv("DATALOGGER_TEST_POSTGRESQL");
        given != nullptr && *given != '\0') {
      uri_ = given;
      return;
    }
    // A folder of its own, outside the work folder: the cluster's user
    // (postgres, when the bench runs as root) must reach it.
    char pattern[] = "/tmp/collect_bench_pg.XXXXXX";
    if (mkdtemp(pattern) == nullptr) Fail("mkdtemp");
    cluster_ = pattern;
    uri_ = Script("start");
    if (uri_.empty()) throw std::runtime_error("the PostgreSQL cluster did not start");
  }
  ~Server() {
    if (!cluster_.empty()) Script("stop");
  }
  const std::string& uri() const { return uri_; }

 private:
  // scripts/postgres-test-cluster.sh COMMAND on the cluster's folder; its
  // first line of output.
  std::string Script(const std::string& command) const {
    const std::string line = std::string(DATALOGGER_SOURCE_DIR) +
                             "/scripts/postgres-test-cluster.sh " + command + " '" +
                             cluster_.string() + "'";
    FILE* out = popen(line.c_str(), "r");
    if (out == nullptr) Fail("popen");
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF && c != '\n';) text.push_back(static_cast<char>(c));
    pclose(out);
    return text;
  }

  fs::path cluster_;
  std::string uri_;
};

std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Complete(const std::string& line) {
  return line.find("\"complete\":true") != std::string::npos;
}

// One `sync` of the station into `archive`; throws unless it is complete.
Usage SyncOnce(const Programs& programs, const std::string& port, const std::string& archive,
               const fs::path& out) {
  const Usage usage = RunCli(programs, port, {"sync", "--archive", archive}, out);
  const auto lines = ReadLines(out);
  if (usage.exit_code != 0 || lines.size() != 1 || !Complete(lines[0]))
    throw std::runtime_error("sync on " + port + " failed (exit " +
                             std::to_string(usage.exit_code) + ")");
  return usage;
}

struct Parallel {
  std::vector<Usage> own;  // each station's own sync
  Usage collect;
  std::size_t blocks = 0;  // of one station
};

Parallel CollectAtOnce(const Programs& programs, const fs::path& work, Databases& databases,
                       int stations, std::uint32_t baud) {
  std::vector<std::unique_ptr<Simulator>> simulators;
  std::string file_text;
  for (int i = 0; i < stations; ++i) {
    simulators.push_back(std::make_unique<Simulator>(programs, 1, baud));
    file_text += "[[station]]\nport = \"" + simulators.back()->path() + "\"\n";
  }
  Parallel result;
  for (const auto& simulator : simulators) {
    const fs::path out = work / "own.txt";
    result.own.push_back(SyncOnce(programs, simulator->path(), databases.New(), out));
    result.blocks = Field(ReadLines(out).at(0), "blocks_read").value_or(0);
  }
  const fs::path file = work / "stations.toml";
  std::ofstream(file) << file_text;
  const fs::path out = work / "collect.txt";
  const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out_fd < 0) Fail(out.string());
  Child child({programs.cli, "collect", file.string(), "--archive", databases.New()}, -1, out_fd);
  ::close(out_fd);
  result.collect = child.Wait();
  const auto lines = ReadLines(out);
  const auto complete = std::count_if(lines.begin(), lines.end(), Complete);
  if (result.collect.exit_code != 0 || complete != 2 * stations)
    throw std::runtime_error("collect failed (exit " + std::to_string(result.collect.exit_code) +
                             ")");
  return result;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Revisit {
  std::vector<double> sqlite_s;
  std::vector<double> postgres_s;
  std::size_t blocks = 0;
};

Revisit RevisitBoth(const Programs& programs, const fs::path& work, Databases& databases, int runs,
                    std::uint32_t baud) {
  Revisit result;
  Simulator simulator(programs, 1, baud);
  const fs::path out = work / "revisit.txt";
  for (int run = 0; run < runs; ++run) {
    const std::string sqlite = (work / ("revisit-" + std::to_string(run) + ".sqlite")).string();
    const std::string postgres = databases.New();
    for (const std::string* archive : {&sqlite, &postgres}) {
      FillArchiveApart(*archive, 1, kNewRecords);
      const Usage usage = SyncOnce(programs, simulator.path(), *archive, out);
      (archive == &sqlite ? result.sqlite_s : result.postgres_s).push_back(usage.wall_s);
      result.blocks = Field(ReadLines(out).at(0), "blocks_read").value_or(0);
    }
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path bin = OwnFolder();
  std::uint32_t baud = port::kLineBaud;
  std::size_t fifo = 16;
  int stations = 8;
  int runs = 5;
  if (!ParseOptions("collect_bench", argc, argv,
                    {{"--bin", "DIR", Into(bin)},
                     {"--stations", "N", Into(stations)},
                     {"--baud", "N", Into(baud)},
                     {"--fifo", "N", Into(fifo)},
                     {"--runs", "N", Into(runs)}}))
    return 2;
  const Programs programs = ProgramsIn(bin, fifo);
  const std::optional<fs::path> made = MakeWorkFolder("collect_bench");
  if (!made) return 1;
  const fs::path work = *made;
  int status = 0;
  try {
    const Server server;
    Databases databases(server.uri(), "collect_bench");
    const Parallel parallel = CollectAtOnce(programs, work, databases, stations, baud);
    const Revisit revisit = RevisitBoth(programs, work, databases, runs, baud);

    std::cout << "datalogger-cli against datalogger-sim at " << baud << " baud (receive FIFO of "
              << fifo << " bytes), into PostgreSQL; " << std::thread::hardware_concurrency()
              << " cores\n";
    double slowest = 0;
    for (const Usage& own : parallel.own) slowest = std::max(slowest, own.wall_s);
    char text[256];
    for (std::size_t i = 0; i < parallel.own.size(); ++i) {
      std::snprintf(text, sizeof text, "station %zu: own sync of %zu blocks %7.2f s\n", i + 1,
                    parallel.blocks, parallel.own[i].wall_s);
      std::cout << text;
    }
    std::snprintf(text, sizeof text,
                  "collect of %d stations at once: %.2f s, %.4f of the slowest own sync (%.2f s); "
                  "cpu %.2f %%, "
                  "peak RSS %.2f MiB\n",
                  stations, parallel.collect.wall_s, parallel.collect.wall_s / slowest, slowest,
                  100.0 * parallel.collect.cpu_s / parallel.collect.wall_s,
                  static_cast<double>(parallel.collect.peak_rss_kib) / 1024.0);
    std::cout << text;
    const double sqlite = Median(revisit.sqlite_s);
    const double postgres = Median(revisit.postgres_s);
    std::snprintf(
        text, sizeof text,
        "revisit (%zu new records, %zu blocks), median of %d: SQLite %.3f s, PostgreSQL %.3f s, "
        "ratio %.4f\n",
        kNewRecords, revisit.blocks, runs, sqlite, postgres, postgres / sqlite);
    std::cout << text;
  } catch (const std::exception& error) {
    std::cerr << "collect_bench: " << error.what() << '\n';
    status = 1;
  }
  fs::remove_all(work);
  return status;
}
