// The station file the window writes: the reader gives back every key of
// every station as it was written, the logger tables and defaults too.
#include "stations/station_text.h"

#include <gtest/gtest.h>

namespace {

using stations::Station;
using stations::StationLogger;

// What the reader gives back, the lines aside.
void ExpectSame(const Station& got, const Station& want) {
  EXPECT_EQ(got.port, want.port);
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.addresses, want.addresses);
  EXPECT_EQ(got.archive, want.archive);
  EXPECT_EQ(got.line_delay_ms, want.line_delay_ms);
  EXPECT_EQ(got.latitude, want.latitude);
  EXPECT_EQ(got.longitude, want.longitude);
  EXPECT_EQ(got.elevation, want.elevation);
  EXPECT_EQ(got.utc_offset_s, want.utc_offset_s);
  EXPECT_EQ(got.clock_max_drift, want.clock_max_drift);
  EXPECT_EQ(got.comment, want.comment);
  EXPECT_EQ(got.network, want.network);
  ASSERT_EQ(got.loggers.size(), want.loggers.size());
  for (std::size_t i = 0; i < got.loggers.size(); ++i) {
    EXPECT_EQ(got.loggers[i].address, want.loggers[i].address);
    EXPECT_EQ(got.loggers[i].entry, want.loggers[i].entry);
    EXPECT_EQ(got.loggers[i].depths, want.loggers[i].depths);
    EXPECT_EQ(got.loggers[i].sensors, want.loggers[i].sensors);
    EXPECT_EQ(got.loggers[i].serials, want.loggers[i].serials);
    EXPECT_EQ(got.loggers[i].saturation, want.loggers[i].saturation);
    EXPECT_EQ(got.loggers[i].since, want.loggers[i].since);
  }
}

Station Karolinenfeld() {
  Station station;
  station.port = "/dev/ttyUSB0";
  station.name = "Karolinenfeld \"Süd\"";
  station.latitude = 47.8912;
  station.longitude = -12.1234;
  station.elevation = 475.5;
  station.utc_offset_s = -(3 * 3600 + 30 * 60);
  station.clock_max_drift = 30;
  station.line_delay_ms = 400;
  station.addresses = {11, 254};
  station.archive = "/srv/archive.sqlite";
  station.loggers = {
      StationLogger{
          std::nullopt, "T12345FE", {0.05, 0.1, 0.2, 0.5}, {"TDR-1", "TDR-2", "TDR-3", "TDR-4"}},
      StationLogger{11, std::nullopt, {0, {0.1, 0.3}, 100}, {}}};
  station.loggers[0].serials = {"A1234", "", "A1236"};
  station.loggers[0].saturation = {0.45, 0.5, 1};
  station.loggers[0].since = 1777629600;  // 2026-05-01T10:00:00Z
  station.comment = "north slope, \"fenced\"";
  station.network.name = "SoilNet-Alpen";
  station.network.title = "Soil moisture of the SoilNet-Alpen stations";
  station.network.keywords = {"soil moisture", "TDR"};
  station.network.license = "CC-BY-4.0 AND ODbL-1.0";
  station.network.doi = "10.5281/zenodo.1234567";
  station.network.publisher_url = "https://example.org";
  return station;
}

TEST(StationFileText, TheReaderGivesBackWhatWasWritten) {
  Station bare;
  bare.port = "com6";
  bare.name = "com6";  // no name of its own
  bare.network = Karolinenfeld().network;  // a file has one network, for every station
  Station east = bare;
  east.port = "tcp://10.0.0.7:4001";
  east.name = "East";
  east.utc_offset_s = 0;
  east.network = bare.network;
  Station alone = bare;  // of a file without a network
  alone.network = {};
  const std::vector<std::vector<Station>> cases = {
      {Karolinenfeld()}, {bare}, {Karolinenfeld(), bare, east}, {alone}};
  for (const std::vector<Station>& written : cases) {
    const std::string text = stations::StationFileText(written);
    SCOPED_TRACE(text);
    const auto read = stations::ParseStationFile(text, "station.toml",
                                                 [](const std::string& port) { return port; });
    EXPECT_EQ(read.errors, std::vector<std::string>{});
    ASSERT_EQ(read.stations.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) ExpectSame(read.stations[i], written[i]);
  }
  EXPECT_EQ(stations::StationFileText({alone}).find("name"), std::string::npos);
}

}  // namespace
