// datalogger-cli status against an archive with an ok, a late and a
// failing logger, and a logger no collect named.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "support/e2e.h"
#include "support/temp_dir.h"

namespace {

using testing_support::CliResult;
using namespace std::chrono;

constexpr std::int32_t kOffset = 3600;  // the stations' standard time, UTC+1

// The logger time of a UTC instant at UTC+1.
std::uint32_t LoggerTime(system_clock::time_point utc) {
  return static_cast<std::uint32_t>(duration_cast<seconds>(utc.time_since_epoch()).count() -
                                    946684800 + kOffset);
}

class StatusSubcommand : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = (dir_.path() / "archive.sqlite").string();
    auto store = archive::OpenArchive(archive_);
    const auto now = system_clock::now();
    // Its newest record ten minutes old; each logger's last record as given.
    const auto logger = [&](const std::string& name, system_clock::time_point last_record,
                            std::vector<bool> visits, const char* station) {
      const std::uint32_t last = LoggerTime(last_record);
      const auto series = store->AddSeries({name, 0, last - 600}, {0x01, 0, 0, 0, 0, 0, 0, 0, 0});
      store->CommitBlocks(series, std::vector<archive::Record>{{last - 600, {1}}, {last, {2}}},
                          {0, 0, 2, last});
      auto visit = now - hours(static_cast<int>(visits.size()));
      for (const bool complete : visits) {
        archive::SyncLogEntry entry{visit,    visit + seconds(3),         name, series, 2, 3,
                                    complete, complete ? "" : "no answer"};
        entry.utc_offset_s = kOffset;
        entry.clock_drift = -3;
        store->LogSync(entry);
        visit += hours(1);
      }
      if (station) store->NameLogger(name, station);
    };
    logger("T1", now - minutes(10), {true}, "Karolinenfeld");
    logger("T2", now - hours(30), {true, true}, "Alpha");
    logger("T3", now - minutes(10), {true, false, false}, "Alpha");
    logger("address-11", now - minutes(10), {true}, nullptr);
  }

  CliResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "status");
    return testing_support::RunCli(DATALOGGER_CLI, {std::move(args), "", {}});
  }

  testing_support::TempDir dir_;
  std::string archive_;
};

TEST_F(StatusSubcommand, GivesEachLoggersStateByStationThenLogger) {
  const CliResult run = Run({"--archive", archive_});
  EXPECT_EQ(run.status, 1) << run.err;
  const auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 4u) << run.out;
  struct Row {
    const char* station;
    const char* logger;
    const char* state;
    int failed_visits;
  };
  const Row rows[] = {{"Alpha", "T2", "late", 0},
                      {"Alpha", "T3", "failing", 2},
                      {"Karolinenfeld", "T1", "ok", 0},
                      {nullptr, "address-11", "ok", 0}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(rows[i].logger);
    const auto& line = lines[i];
    if (rows[i].station) {
      EXPECT_EQ(line["station"], rows[i].station);
    } else {
      EXPECT_TRUE(line["station"].is_null());
    }
    EXPECT_EQ(line["logger"], rows[i].logger);
    EXPECT_EQ(line["state"], rows[i].state);
    EXPECT_EQ(line["failed_visits"], rows[i].failed_visits);
    EXPECT_EQ(line.contains("error"), std::string(rows[i].state) == "failing");
    EXPECT_EQ(line["clock_drift"], -3);
    EXPECT_EQ(line["records"], 2);
    EXPECT_EQ(line["series"], 1);
    EXPECT_EQ(line["last_visit_complete"], std::string(rows[i].state) != "failing");
    EXPECT_EQ(line["last_record"].get<std::string>().back(), 'Z');
  }
  EXPECT_EQ(lines[1]["error"], "no answer");
  // Ten minutes old, in UTC: the offset of the visit is taken off.
  EXPECT_NEAR(lines[2]["record_age_s"].get<double>(), 600, 60);
}

TEST_F(StatusSubcommand, MaxAgeDecidesWhoIsLate) {
  struct Case {
    const char* max_age;
    int status;
  };
  const Case cases[] = {{"5m", 1}, {"2d", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_age);
    const CliResult run = Run({"--archive", archive_, "--max-age", c.max_age});
    EXPECT_EQ(run.status, c.status);
    int late = 0;
    for (const auto& line : run.Lines()) late += line["state"] == "late";
    EXPECT_EQ(late, std::string(c.max_age) == "5m" ? 3 : 0);
  }
}

TEST_F(StatusSubcommand, RefusesBadArgumentsAndAMissingArchive) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--max-age", "1w"}, {"--max-age", "d"}, {"--max-age"}, {"--colour"}}) {
    const CliResult run = Run(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.out, "");
  }
  const CliResult missing = Run({"--archive", (dir_.path() / "none.sqlite").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot be opened"), std::string::npos) << missing.err;
}

}  // namespace
