// Each version of the station file as a logger's records take it: the
// station's keys and the logger's channels, from the second it was seen.
#include "formats/record_versions.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

constexpr std::int64_t k0600 = 1777615200;  // 2026-05-01T06:00:00Z

system_clock::time_point At(std::int64_t utc) { return system_clock::time_point(seconds(utc)); }

TEST(RecordVersions, EachVersionGivesTheLoggersChannelsWhereItListsThem) {
  archive::StationInfo first{"Karolinenfeld", "/dev/ttyUSB0", {}, {}, {}, 3600, 0, {}};
  archive::StationInfo second = first;
  second.latitude = 47.8912;
  second.longitude = 12.1234;
  second.loggers = {{"T2", {0.3}, {}}, {"T1", {0.05, 0.1}, {"TDR-1"}}};
  // Seen within a second: a record of that whole second holds it only from
  // the next second on.
  const std::vector<archive::StationVersion> history{{At(k0600), first},
                                                     {At(k0600 + 600) + milliseconds(1), second}};
  EXPECT_EQ(formats::StationKeysOf(history, "T1"),
            (std::vector<formats::StationKeys>{
                {k0600, {"Karolinenfeld", {}, {}, {}}, {}, {}},
                {k0600 + 601, {"Karolinenfeld", 47.8912, 12.1234, {}}, {0.05, 0.1}, {"TDR-1"}}}));
}

}  // namespace
