// The state of each logger from today's archive: its visits in the sync log
// and its newest record.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "serve/archive_stations.h"
#include "serve/status_json.h"
#include "serve/utc_time.h"

namespace {

using namespace std::chrono_literals;

TEST(StationState, FailingBeforeLateBeforeOk) {
  struct Row {
    bool last_visit_complete;
    std::optional<std::int64_t> age;
    const char* state;
  };
  const Row rows[] = {
      {true, 600, "ok"},       {true, 86400, "ok"},
      {true, 86401, "late"},   {true, std::nullopt, "late"},
      {false, 600, "failing"}, {false, 900000, "failing"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(serve::StateOf(row.last_visit_complete, row.age, 24h), row.state)
        << row.last_visit_complete << " " << row.age.value_or(-1);
}

TEST(StationState, FromTheSyncLogAndTheNewestRecord) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("serve-state-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  const std::string location = (folder / "archive.sqlite").string();
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1798700000));
  const std::uint32_t now_count = static_cast<std::uint32_t>(1798700000 - serve::kUnixOf2000);
  {
    const auto store = archive::OpenArchive(location);
    const archive::ChannelMasks masks{0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const char* logger : {"A", "B"}) {
      const auto id = store->AddSeries({logger, 0, now_count - 7200}, masks);
      const std::vector<archive::Record> records = {{now_count - 7200, {100}},
                                                    {now_count - 600, {100}}};
      store->CommitBlocks(id, records, {0, 0, 2, now_count - 600});
    }
    // A failed two visits running, each of two series, the first series complete.
    for (const auto when : {now - 3h, now - 2h}) {
      store->LogSync({when, when + 5s, "A", 1, 0, 1, true, ""});
      store->LogSync({when, when + 6s, "A", 1, 0, 1, false, "bad block"});
    }
    store->LogSync({now - 1h, now - 1h + 5s, "B", 2, 0, 1, false, "no answer"});
    store->LogSync({now - 30min, now - 30min + 5s, "B", 2, 1, 1, true, ""});
  }
  const auto store = archive::OpenArchive(location, {.access = archive::Access::kRead});
  setenv("TZ", "UTC", 1);
  const auto lines = serve::ArchiveStations(24h).Status(*store, now);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(serve::StatusJson(lines[0]).dump(),
            R"({"clock_drift":null,"error":"bad block","failed_visits":2,"last_record":")" +
                serve::UtcText(1798700000 - 600) + R"(","last_visit":")" +
                serve::UtcText(1798700000 - 7200 + 6) +
                R"(","last_visit_complete":false,"logger":"A","record_age_s":600,"records":2,)"
                R"("series":1,"state":"failing","station":null})");
  EXPECT_EQ(lines[1].state, "ok");
  EXPECT_EQ(lines[1].failed_visits, 0u);
  EXPECT_FALSE(lines[1].error);
  std::filesystem::remove_all(folder);
}

TEST(UtcTime, ParsesIsoUtcAndRefusesTheRest) {
  EXPECT_EQ(serve::ParseUtcTime("2026-05-01T00:00:00Z"), 1777593600);
  EXPECT_EQ(serve::ParseUtcTime("2026-05-01T00:00:00.999Z"), 1777593600);
  EXPECT_EQ(serve::ParseUtcTime("2024-02-29T23:59:59Z"), 1709251199);
  for (const char* bad : {"", "2026-05-01", "2026-05-01T00:00:00", "2026-05-01T00:00:00+01:00",
                          "2026-02-30T00:00:00Z", "2026-05-01T24:00:00Z", "2026-05-01T00:00:00.Z",
                          "2026-05-01 00:00:00Z", "2026-5-01T00:00:00Z", "'; DROP TABLE x;--"})
    EXPECT_FALSE(serve::ParseUtcTime(bad)) << bad;
  EXPECT_EQ(serve::UtcText(1777593600), "2026-05-01T00:00:00Z");
}

TEST(UtcTime, TheStandardOffsetOfThePcZoneHasNoSummerHour) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const auto summer = std::chrono::system_clock::time_point(std::chrono::seconds(1782000000));
  EXPECT_EQ(serve::PcStandardOffset(summer), 3600);
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(serve::PcStandardOffset(summer), 0);
}

}  // namespace
