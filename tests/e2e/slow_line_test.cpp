// `datalogger-cli sync` over a line whose replies come late and unevenly:
// datalogger-sim on a pseudo-terminal, socat as its device server, and a
// relay that holds every piece back 150 to 350 ms, as a device server
// behind a cellular modem does. The search still finds the logger, a late
// reply is never taken for the next request, a logger the search missed
// keeps its name, and with the line's delay the sync is complete and exact.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/archive.h"
#include "support/e2e.h"
#include "support/jitter_relay.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CliResult;
using testing_support::CliRun;
using testing_support::JitterOptions;
using testing_support::JitterRelay;
using testing_support::JsonLine;
using testing_support::RunCli;
using testing_support::SimProcess;
using testing_support::TcpBridge;
using testing_support::TempDir;

CliResult Sync(const std::string& port, const fs::path& archive,
               std::vector<std::string> more = {}) {
  CliRun run;
  run.args = {"--port", port, "sync", "--archive", archive.string()};
  run.args.insert(run.args.end(), more.begin(), more.end());
  return RunCli(DATALOGGER_CLI, run, 240);
}

// Every series and record the archive holds, as text.
std::string ArchiveText(const fs::path& location) {
  const auto store = archive::OpenArchive(location.string(), {archive::Access::kRead});
  std::ostringstream text;
  for (const archive::SeriesInfo& s : store->ListSeries()) {
    text << "series " << s.key.logger << ' ' << int{s.key.first_sector} << ' ' << s.key.first_time
         << " records " << s.records << '\n';
    store->ForEachRecord(s.id, {}, [&](const archive::RecordView& r) {
      text << r.time;
      for (std::uint16_t w : r.words) text << ' ' << w;
      text << '\n';
    });
  }
  return text.str();
}

// A probe and a logger whose one series is a few blocks long: recording
// runs for a moment and is stopped before the syncs.
class SlowLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(simulator_.running());
    ASSERT_FALSE(bridge_.location().empty());
    const auto switch_recording = [&](const char* word) {
      const CliResult sent =
          RunCli(DATALOGGER_CLI, {{"--port", simulator_.slave_path(), word}, "", {}});
      ASSERT_EQ(sent.status, 0) << sent.err;
    };
    const auto taken = testing_support::MeasurementNumber(DATALOGGER_CLI, simulator_.slave_path());
    ASSERT_TRUE(taken);
    switch_recording("start");
    ASSERT_TRUE(
        testing_support::WaitForRecords(DATALOGGER_CLI, simulator_.slave_path(), *taken + 21));
    switch_recording("stop");
    const CliResult clean = Sync(simulator_.slave_path(), clean_);
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_EQ(clean.Lines().size(), 1u);
    ASSERT_EQ(clean.Lines()[0]["logger"], "T12345FE");
    ASSERT_GT(clean.Lines()[0]["records_total"].get<int>(), 20);
  }

  SimProcess simulator_{DATALOGGER_SIM,
                        {"--scenario", "empty", "--device", "17:A0000011", "--device",
                         "254:T12345FE", "--record-every", "60", "--clock-rate", "12000"}};
  TcpBridge bridge_{simulator_.slave_path()};
  TempDir folder_;
  fs::path clean_ = folder_.path() / "clean.sqlite";
  fs::path slow_ = folder_.path() / "slow.sqlite";
};

TEST_F(SlowLine, WithTheLineDelayTheSyncIsCompleteAndExact) {
  JitterRelay relay(bridge_.location());
  const CliResult synced = Sync(relay.location(), slow_, {"--line-delay", "400"});
  ASSERT_EQ(synced.status, 0) << synced.err;
  ASSERT_EQ(synced.Lines().size(), 1u);
  EXPECT_EQ(synced.Lines()[0]["logger"], "T12345FE");
  EXPECT_TRUE(synced.Lines()[0]["complete"].get<bool>());
  EXPECT_EQ(ArchiveText(slow_), ArchiveText(clean_));
}

// Without the delay some replies come after their time-out: the sync may
// fail, but the search finds the logger (its entry comes apart from the
// probe's), and nothing is stored that the logger does not hold.
TEST_F(SlowLine, WithoutItALateReplyIsNeverTakenForTheNextRequest) {
  JitterRelay relay(bridge_.location());
  const CliResult synced = Sync(relay.location(), slow_, {"--retries", "5"});
  ASSERT_FALSE(synced.Lines().empty()) << synced.err;
  for (const JsonLine& line : synced.Lines()) EXPECT_EQ(line["logger"], "T12345FE");
  const std::string stored = ArchiveText(slow_);
  const std::string clean = ArchiveText(clean_);
  // Its records are the clean sync's first ones: the head line may count
  // fewer, every record line is the same.
  std::istringstream got(stored);
  std::istringstream want(clean);
  std::string got_line;
  std::string want_line;
  ASSERT_TRUE(std::getline(got, got_line) && std::getline(want, want_line));
  EXPECT_EQ(got_line.substr(0, got_line.find(" records")),
            want_line.substr(0, want_line.find(" records")));
  while (std::getline(got, got_line)) {
    ASSERT_TRUE(std::getline(want, want_line));
    EXPECT_EQ(got_line, want_line);
  }
}

// A station's line_delay_ms does for collect what --line-delay does for sync.
TEST_F(SlowLine, AStationsLineDelayCollectsCompleteAndExact) {
  JitterRelay relay(bridge_.location());
  const fs::path stations = folder_.path() / "stations.toml";
  std::ofstream(stations) << "[[station]]\nport = \"" << relay.location()
                          << "\"\nline_delay_ms = 400\n";
  CliRun run;
  run.args = {"collect", stations.string(), "--archive", slow_.string()};
  const CliResult collected = RunCli(DATALOGGER_CLI, run, 240);
  ASSERT_EQ(collected.status, 0) << collected.err;
  ASSERT_EQ(collected.Lines().size(), 2u);
  EXPECT_EQ(collected.Lines()[0]["logger"], "T12345FE");
  EXPECT_TRUE(collected.Lines()[1]["complete"].get<bool>());
  EXPECT_EQ(ArchiveText(slow_), ArchiveText(clean_));
}

TEST_F(SlowLine, ALoggerTheSearchMissedKeepsItsName) {
  // The search's reply is lost; the logger answers all else.
  JitterOptions lost_search;
  lost_search.drop_replies_until_sent = 25;
  JitterRelay relay(bridge_.location(), lost_search);
  fs::copy_file(clean_, slow_);
  const CliResult synced =
      Sync(relay.location(), slow_, {"--address", "254", "--line-delay", "400"});
  ASSERT_EQ(synced.status, 0) << synced.err;
  ASSERT_EQ(synced.Lines().size(), 1u);
  EXPECT_EQ(synced.Lines()[0]["logger"], "T12345FE");
  EXPECT_EQ(synced.Lines()[0]["records_new"], 0);
  EXPECT_EQ(ArchiveText(slow_), ArchiveText(clean_));
}

}  // namespace
