// What the page takes from the archive's stations: the offset the logger's
// visits stored, its station's name, and its channels' depths and sensors
// in the versions of the station that held for the records shown, written
// into the names of the chart lines.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "serve/logger_station.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Moisture 1 to 3 and temperature 1 and 2.
constexpr archive::ChannelMasks kMasks{0x07, 0x03, 0, 0, 0, 0, 0, 0, 0};

class LoggerStation : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    std::string name = (fs::temp_directory_path() / "serve-station-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name;
    const auto store = archive::OpenArchive((folder_ / "archive.sqlite").string());
    for (const char* logger : {"T1", "T2", "T3"}) store->AddSeries({logger, 0, 1000}, kMasks);
    archive::StationInfo station{
        "Karolinenfeld", "/dev/ttyUSB0", 47.89, 12.12,
        475.0,           3600,           0,     {{"T1", {0.05, 0.5}, {"TDR-1"}}}};
    store->NoteStation(station, now_ - 48h);
    // A day later the second probe moved from 0.5 m to 0.1 m.
    station.loggers = {{"T1", {0.05, 0.1}, {"TDR-1", ""}}};
    store->NoteStation(station, now_ - 24h);
    for (const char* logger : {"T1", "T2"}) {
      store->NameLogger(logger, "Karolinenfeld");
      archive::SyncLogEntry visit{now_ - 1h, now_ - 1h + 5s, logger, std::nullopt, 0, 0, true, ""};
      visit.utc_offset_s = 3600;
      store->LogSync(visit);
    }
    store_ = archive::OpenArchive((folder_ / "archive.sqlite").string(),
                                  {.access = archive::Access::kRead});
  }
  void TearDown() override {
    store_.reset();
    fs::remove_all(folder_);
  }

  // The line names of the logger's channels for records from `first` to
  // `last`, hours before now.
  std::map<std::string, std::string> NamesOf(const std::string& logger, int first, int last) const {
    const serve::LoggerStation station = serve::StationOfLogger(*store_, logger, now_);
    const std::vector<formats::ChannelMetadata> channels = {{"M1", "%", 1, 1},
                                                            {"M2", "%", 1, 2},
                                                            {"M3", "%", 1, 3},
                                                            {"T1", "°C", 2, 1},
                                                            {"T2", "°C", 2, 2}};
    const auto hours_ago = [this](int hours) {
      return std::chrono::duration_cast<std::chrono::seconds>(
                 (now_ - hours * 1h).time_since_epoch())
          .count();
    };
    const std::vector<std::string> names =
        serve::LineNames(channels, station, serve::RecordTimesOf(*store_, logger, station),
                         hours_ago(first), hours_ago(last));
    std::map<std::string, std::string> by_head;
    for (std::size_t c = 0; c < channels.size(); ++c) by_head[channels[c].head] = names.at(c);
    return by_head;
  }

  const std::chrono::system_clock::time_point now_{std::chrono::seconds(1798700000)};
  fs::path folder_;
  std::unique_ptr<archive::Archive> store_;
};

TEST_F(LoggerStation, ANamedLoggerHasItsVisitsOffsetAndItsChannelsInEachVersion) {
  const serve::LoggerStation facts = serve::StationOfLogger(*store_, "T1", now_);
  EXPECT_EQ(facts.station, "Karolinenfeld");
  EXPECT_EQ(facts.offset, 3600);
  ASSERT_EQ(facts.versions.size(), 2u);
  EXPECT_EQ(facts.versions[0].depths, (std::vector<std::optional<archive::Depth>>{0.05, 0.5}));
  EXPECT_EQ(facts.versions[1].depths, (std::vector<std::optional<archive::Depth>>{0.05, 0.1}));
}

TEST_F(LoggerStation, LinesAreNamedByTheVersionsThatHeldForTheRecords) {
  // M2's probe moved from 0.5 m to 0.1 m 24 hours ago. Probe channel k is
  // that of M k and T k alike; a channel beyond the depths keeps its head.
  const std::map<std::string, std::string> before = {{"M1", "M1 (0.05 m, TDR-1)"},
                                                     {"M2", "M2 (0.5 m)"},
                                                     {"M3", "M3"},
                                                     {"T1", "T1 (0.05 m, TDR-1)"},
                                                     {"T2", "T2 (0.5 m)"}};
  std::map<std::string, std::string> across = before;
  across["M2"] = "M2 (0.5 m; from 2026-12-30 06:53 UTC 0.1 m)";
  across["T2"] = "T2 (0.5 m; from 2026-12-30 06:53 UTC 0.1 m)";
  std::map<std::string, std::string> after = before;
  after["M2"] = "M2 (0.1 m)";
  after["T2"] = "T2 (0.1 m)";
  const struct {
    const char* name;
    int first, last;  // hours ago
    std::map<std::string, std::string> names;
  } spans[] = {
      {"wholly before the move", 40, 30, before},
      {"before the station's first version: the first", 100, 90, before},
      {"across the move", 30, 1, across},
      {"wholly after it", 10, 1, after},
  };
  for (const auto& span : spans) {
    SCOPED_TRACE(span.name);
    EXPECT_EQ(NamesOf("T1", span.first, span.last), span.names);
  }
}

TEST(LineNames, NameEachChangeWithinTheSpanFromItsTime) {
  const auto version = [](std::int64_t seen, std::optional<double> depth, std::string sensor) {
    formats::StationKeys keys;
    keys.start = seen;
    keys.depths = {depth};
    keys.sensors = {std::move(sensor)};
    return keys;
  };
  const std::int64_t may_2 = 1146528000;  // 2006-05-02T00:00:00Z
  const std::int64_t april_10 = may_2 - 22 * 86400;
  const std::vector<formats::ChannelMetadata> m1 = {{"M1", "%", 1, 1}};
  const struct {
    const char* name;
    std::vector<formats::StationKeys> versions;
    std::int64_t first, last;
    std::string line;
  } cases[] = {
      {"a reinstalled probe, a span of April",
       {version(0, 0.05, "TDR-1"), version(may_2, 0.08, "TDR-1b")},
       april_10,
       may_2 - 1,
       "M1 (0.05 m, TDR-1)"},
      {"a reinstalled probe, April into May",
       {version(0, 0.05, "TDR-1"), version(may_2, 0.08, "TDR-1b")},
       april_10,
       may_2 + 86400,
       "M1 (0.05 m, TDR-1; from 2006-05-02 0.08 m, TDR-1b)"},
      {"a reinstallation in the day",
       {version(0, 0.05, "TDR-1"), version(may_2 + 37800, 0.08, "TDR-1b")},
       april_10,
       may_2 + 86400,
       "M1 (0.05 m, TDR-1; from 2006-05-02 10:30 UTC 0.08 m, TDR-1b)"},
      {"a version that moved no channel of the logger",
       {version(0, 0.05, "TDR-1"), version(april_10, 0.05, "TDR-1"), version(may_2, 0.08, "")},
       0,
       may_2,
       "M1 (0.05 m, TDR-1; from 2006-05-02 0.08 m)"},
      {"a place first unknown",
       {version(0, std::nullopt, ""), version(may_2, 0.08, "TDR-1b")},
       april_10,
       may_2,
       "M1 (unknown; from 2006-05-02 0.08 m, TDR-1b)"},
      {"a station that never gave one", {version(0, std::nullopt, "")}, april_10, may_2, "M1"},
      {"a logger of no station", {}, april_10, may_2, "M1"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    serve::LoggerStation station;
    station.versions = one.versions;
    const formats::RecordTimes times({}, 0, formats::StartTimes(one.versions));
    EXPECT_EQ(serve::LineNames(m1, station, times, one.first, one.last),
              std::vector<std::string>{one.line});
  }
}

TEST_F(LoggerStation, ALoggerTheStationKeysDoNotDescribeHasItsHeadsAlone) {
  const serve::LoggerStation facts = serve::StationOfLogger(*store_, "T2", now_);
  EXPECT_EQ(facts.station, "Karolinenfeld");
  EXPECT_EQ(facts.offset, 3600);
  ASSERT_EQ(facts.versions.size(), 2u);
  EXPECT_TRUE(facts.versions[1].depths.empty());
  EXPECT_EQ(NamesOf("T2", 30, 1).at("M1"), "M1");
}

TEST_F(LoggerStation, ALoggerNeverVisitedTakesThePcStandardOffset) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const serve::LoggerStation facts = serve::StationOfLogger(*store_, "T3", now_);
  EXPECT_FALSE(facts.station);
  EXPECT_EQ(facts.offset, 3600);
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(serve::StationOfLogger(*store_, "T3", now_).offset, 0);
}

}  // namespace
