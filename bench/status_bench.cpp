// status over a network's archive: 100 loggers with 200,000 records each
// (20 million), every logger with a day of hourly visits in its sync log.
// The archive is filled through the archive's own interface, then
// `datalogger-cli status` runs on it five times; the median wall time is
// the figure. SQLite always; PostgreSQL when DATALOGGER_TEST_POSTGRESQL
// names a server (a database of its own is made there and dropped after).
//
// Usage: status_bench [--records N] (per logger; 200000 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "bench_databases.h"
#include "bench_options.h"
#include "bench_process.h"

namespace {

constexpr int kLoggers = 100;
// Fill commits whole batches, so main accepts a record count only if it is a multiple of this.
constexpr std::uint32_t kBatch = 20000;
constexpr int kVisits = 24;
constexpr int kRuns = 5;

// The store is local to this function, so the handle on the archive is gone before MedianStatus
// starts its first process.
void Fill(const std::string& location, std::uint32_t records) {
  auto store = archive::OpenArchive(location);
  const auto now = std::chrono::system_clock::now();
  // Records are 600 s apart and the last falls 600 s before now, so 200000 of them reach back
  // 120,000,000 s. The LL keeps the product out of 32-bit arithmetic.
  const auto first = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count() - 946684800 -
      600LL * records);
  for (int l = 0; l < kLoggers; ++l) {
    const std::string logger = "T" + std::to_string(10000000 + l);
    const auto series = store->AddSeries({logger, 0, first}, {0x0F, 0x0F, 0, 0, 0, 0, 0, 0, 0});
    std::vector<archive::Record> batch;
    // With 200000 records this makes ten commits, done running from 0 to 180000. With 0 records
    // the body, and its division by records, does not run.
    for (std::uint32_t done = 0; done < records; done += kBatch) {
      batch.clear();
      for (std::uint32_t i = done; i < done + kBatch; ++i)
        batch.push_back(
            {first + 600 * i, std::vector<std::uint16_t>(8, static_cast<std::uint16_t>(i))});
      // The first number climbs with progress and stays below 32: done = 180000 of 200000 gives
      // 28. The third is the running total including this batch.
      store->CommitBlocks(
          series, batch,
          {static_cast<std::uint8_t>(done * 32 / records), 0, done + kBatch, batch.back().time});
    }
    // Visits go in oldest first, from 24 hours ago (v = 0) to one hour ago (v = 23).
    for (int v = 0; v < kVisits; ++v) {
      const auto visit = now - std::chrono::hours(kVisits - v);
      // Only the newest visit of every tenth logger (l = 0, 10, ... 90) is incomplete, which makes
      // ten failed visits in the archive.
      archive::SyncLogEntry entry{visit,
                                  visit + std::chrono::seconds(4),
                                  logger,
                                  series,
                                  6,
                                  3,
                                  v != kVisits - 1 || l % 10 != 0,
                                  l % 10 == 0 ? "no answer" : ""};
      // The initializer gives the error text to all 24 visits of such a logger; only the
      // incomplete one keeps it.
      if (entry.complete) entry.error.clear();
      entry.utc_offset_s = 3600;
      entry.clock_drift = -3;
      store->LogSync(entry);
    }
    // Four loggers in a row share a name: l = 0 to 3 are "station 0", l = 96 to 99 "station 24".
    store->NameLogger(logger, "station " + std::to_string(l / 4));
  }
}

double MedianStatus(const std::string& cli, const std::string& location) {
  std::vector<double> runs;
  for (int r = 0; r < kRuns; ++r) {
    bench::Child child({cli, "status", "--archive", location}, -1, -1);
    const bench::Usage usage = child.Wait();
    // On this archive the expected exit status is 1, so 0 counts as a failure too.
    if (usage.exit_code != 1)
      bench::Fail("status gave exit status " + std::to_string(usage.exit_code));
    runs.push_back(usage.wall_s);
  }
  std::sort(runs.begin(), runs.end());
  // Five sorted runs give index 2, a true middle because kRuns is odd.
  return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t records = 200000;
  if (!bench::ParseOptions("status_bench", argc, argv, {{"--records", "N", bench::Into(records)}}))
    return 2;
  // Without this check 30000 would store 40000 records per logger while the table printed the
  // smaller figure.
  if (records % kBatch != 0) {
    std::fprintf(stderr, "status_bench: --records takes a multiple of %u\n", kBatch);
    return 2;
  }
  const std::string cli = (bench::OwnFolder() / "datalogger-cli").string();
  const auto folder = bench::MakeWorkFolder("status_bench");
  if (!folder) return 1;
  std::printf("%-12s %12s %12s\n", "archive", "records", "status s");
  const std::string sqlite = (*folder / "archive.sqlite").string();
  Fill(sqlite, records);
  std::printf("%-12s %12d %12.3f\n", "sqlite", kLoggers * static_cast<int>(records),
              MedianStatus(cli, sqlite));
  std::filesystem::remove_all(*folder);
  // With the variable unset the program ends after the SQLite row, still with status 0.
  if (const char* server = std::getenv("DATALOGGER_TEST_POSTGRESQL")) {
    bench::Databases databases(server, "status_bench");
    const std::string uri = databases.New();
    Fill(uri, records);
    std::printf("%-12s %12d %12.3f\n", "postgresql", kLoggers * static_cast<int>(records),
                MedianStatus(cli, uri));
  }
  return 0;
}
