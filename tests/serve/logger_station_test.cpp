// What the page takes from the archive's stations: the offset the logger's
// visits stored, its station's name, and its channels' depths and sensors
// in the station's newest keys, written into the names of the chart lines.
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
    // The newest keys hold: a depth moved, a sensor named.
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

  std::map<std::string, std::string> NamesOf(const std::string& logger) const {
    return serve::LineNames(store_->FindSeries(logger),
                            serve::StationOfLogger(*store_, logger, now_));
  }

  const std::chrono::system_clock::time_point now_{std::chrono::seconds(1798700000)};
  fs::path folder_;
  std::unique_ptr<archive::Archive> store_;
};

TEST_F(LoggerStation, ANamedLoggerHasItsVisitsOffsetAndItsChannelsInTheNewestKeys) {
  const serve::LoggerStation facts = serve::StationOfLogger(*store_, "T1", now_);
  EXPECT_EQ(facts.station, "Karolinenfeld");
  EXPECT_EQ(facts.offset, 3600);
  EXPECT_EQ(facts.depths, (std::vector<std::optional<double>>{0.05, 0.1}));
  // Probe channel k is that of M k and T k alike; a channel beyond the depths keeps its head.
  EXPECT_EQ(NamesOf("T1"), (std::map<std::string, std::string>{{"M1", "M1 (0.05 m, TDR-1)"},
                                                               {"M2", "M2 (0.1 m)"},
                                                               {"M3", "M3"},
                                                               {"T1", "T1 (0.05 m, TDR-1)"},
                                                               {"T2", "T2 (0.1 m)"}}));
}

TEST_F(LoggerStation, ALoggerTheStationKeysDoNotDescribeHasItsHeadsAlone) {
  const serve::LoggerStation facts = serve::StationOfLogger(*store_, "T2", now_);
  EXPECT_EQ(facts.station, "Karolinenfeld");
  EXPECT_EQ(facts.offset, 3600);
  EXPECT_TRUE(facts.depths.empty());
  EXPECT_EQ(NamesOf("T2").at("M1"), "M1");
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
