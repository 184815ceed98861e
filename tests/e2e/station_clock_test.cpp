// The clocks of the stations end to end, against datalogger-sim: a logger
// whose clock is set back mid-series keeps every record in the archive and
// in every export; a collect sets a clock beyond the station's allowed
// drift, and status shows the drift read back.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "logger/clock.h"
#include "support/e2e.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CliResult;
using testing_support::CliRun;
using testing_support::RunCli;
using testing_support::SimProcess;
using testing_support::TempDir;

CliResult Cli(std::vector<std::string> args) {
  CliRun run;
  run.args = std::move(args);
  return RunCli(DATALOGGER_CLI, run, 120);
}

// The lines of a file, the first (the head) left out.
std::vector<std::string> Rows(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

// Seconds since 2000 of an export's time text "2006-03-18T12:00:00" or
// "2006-3-18  12:0:0", whatever separates the numbers.
long Seconds(const std::string& row) {
  std::vector<long> n;
  std::string digits;
  for (const char c : row) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (!digits.empty()) {
      n.push_back(std::stol(digits));
      digits.clear();
      if (n.size() == 6) break;
    }
  }
  if (!digits.empty() && n.size() < 6) n.push_back(std::stol(digits));
  if (n.size() < 6) return -1;
  return static_cast<long>(logger::CalendarSeconds(
      {static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]),
       static_cast<int>(n[3]), static_cast<int>(n[4]), static_cast<int>(n[5])}));
}

TEST(StationClock, ALoggerSetBackAnHourKeepsEveryRecordInTheArchiveAndEveryExport) {
  // Ten records a second; after the 30th the clock goes back an hour (six records).
  SimProcess simulator(
      DATALOGGER_SIM,
      {"--scenario", "empty", "--device", "254:T0000AFE", "--record-every", "600", "--clock-rate",
       "6000", "--clock-start", "2006-01-10T12:00:00", "--clock-back-after", "30"});
  ASSERT_TRUE(simulator.running());
  TempDir folder;
  const std::string archive = (folder.path() / "archive.sqlite").string();
  // Two syncs, the second after the set-back, resuming across it.
  ASSERT_TRUE(testing_support::WaitForRecords(DATALOGGER_CLI, simulator.slave_path(), 10));
  ASSERT_EQ(Cli({"--port", simulator.slave_path(), "sync", "--archive", archive}).status, 0);
  ASSERT_TRUE(testing_support::WaitForRecords(DATALOGGER_CLI, simulator.slave_path(), 45));
  const CliResult second = Cli({"--port", simulator.slave_path(), "sync", "--archive", archive});
  ASSERT_EQ(second.status, 0) << second.err;
  const auto line = second.Lines().at(0);
  const auto total = line["records_total"].get<std::size_t>();
  ASSERT_GT(total, 40u) << second.out;

  for (const char* format : {"measurement", "csv"}) {
    SCOPED_TRACE(format);
    const fs::path file = folder.path() / (std::string("export.") + format);
    const CliResult exported =
        Cli({"export", std::to_string(line["series"].get<int>()), "--archive", archive, "--format",
             format, "--output", file.string()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::vector<std::string> rows = Rows(file);
    ASSERT_EQ(rows.size(), total);
    // Ten minutes apart, in the order written, and once an hour back.
    int set_back = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const long step = Seconds(rows[i]) - Seconds(rows[i - 1]);
      if (step == 600 - 3600) {
        ++set_back;
        EXPECT_EQ(i, 30u);
      } else {
        EXPECT_EQ(step, 600) << rows[i - 1] << " / " << rows[i];
      }
    }
    EXPECT_EQ(set_back, 1);
  }
}

// The count the PC's local time gives, the summer hour taken off.
std::uint32_t PcCount() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return *logger::LocalTimeToDevice({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                     local.tm_hour, local.tm_min, local.tm_sec});
}

TEST(StationClock, ACollectSetsAClockBeyondTheAllowedDriftAndStatusShowsItReadBack) {
  // Five minutes behind, a record a second.
  SimProcess simulator(DATALOGGER_SIM,
                       {"--scenario", "empty", "--device", "254:T0000AFE", "--record-every", "1",
                        "--clock-start", std::to_string(PcCount() - 300)});
  ASSERT_TRUE(simulator.running());
  ASSERT_TRUE(testing_support::WaitForRecords(DATALOGGER_CLI, simulator.slave_path(), 1));
  TempDir folder;
  const std::string archive = (folder.path() / "archive.sqlite").string();
  const fs::path stations = folder.path() / "stations.toml";
  std::ofstream(stations) << "[[station]]\nname = \"Karolinenfeld\"\nport = \""
                          << simulator.slave_path() << "\"\nclock_max_drift = 30\n"
                          << "[[station.logger]]\nentry = \"T0000AFE\"\ndepths = [0.1]\n";
  const CliResult collected = Cli({"collect", stations.string(), "--archive", archive});
  ASSERT_EQ(collected.status, 0) << collected.err;
  const auto series_line = collected.Lines().at(0);
  EXPECT_EQ(collected.Lines().back()["name"], "Karolinenfeld");
  EXPECT_EQ(collected.Lines().back()["station"], simulator.slave_path());
  EXPECT_NEAR(series_line["clock_drift"].get<double>(), -300, 2) << collected.out;
  EXPECT_EQ(series_line["clock_set"], true);
  EXPECT_FALSE(series_line.contains("clock_error"));

  const CliResult status = Cli({"status", "--archive", archive});
  const auto lines = status.Lines();
  ASSERT_EQ(lines.size(), 1u) << status.out;
  EXPECT_EQ(lines[0]["station"], "Karolinenfeld");
  EXPECT_EQ(lines[0]["logger"], "T0000AFE");
  EXPECT_NEAR(lines[0]["clock_drift"].get<double>(), 0, 2);

  // The next visit finds it on time and leaves it.
  const CliResult again = Cli({"collect", stations.string(), "--archive", archive});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NEAR(again.Lines().at(0)["clock_drift"].get<double>(), 0, 2);
  EXPECT_FALSE(again.Lines().at(0).contains("clock_set"));
}

}  // namespace
