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

// A version starts at its logger's `since` where it brought that logger's
// channels, else when it was first seen; one that changed only the
// station's keys keeps its own time, and an installation before an earlier
// version's start leaves that version no time of its own.
TEST(RecordVersions, AnInstallationsTimeStartsTheVersionThatBroughtIt) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::int64_t>> since;  // of T1, per version
    std::vector<bool> moved;  // the station's own keys changed in that version, not T1's
    std::vector<std::int64_t> starts;
  };
  const Case cases[] = {
      {"no installation times",
       {{}, {}, {}},
       {false, false, false},
       {k0600, k0600 + 3600, k0600 + 7200}},
      {"the second installed before its collect",
       {{}, k0600 + 1800, {}},
       {false, false, false},
       {k0600, k0600 + 1800, k0600 + 7200}},
      // The third version keeps the second's channels and their since.
      {"a later version that moved the station alone",
       {{}, k0600 + 1800, k0600 + 1800},
       {false, false, true},
       {k0600, k0600 + 1800, k0600 + 7200}},
      {"an installation before the version before it",
       {{}, {}, k0600 + 600},
       {false, false, false},
       {k0600, k0600 + 600, k0600 + 600}},
      {"an installation before every version",
       {k0600 - 86400, {}, {}},
       {false, false, false},
       {k0600 - 86400, k0600 + 3600, k0600 + 7200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<archive::StationVersion> history;
    for (std::size_t i = 0; i < c.since.size(); ++i) {
      archive::StationInfo station{"Karolinenfeld", "/dev/ttyUSB0", {}, {}, {}, 3600, 0, {}};
      station.latitude = c.moved[i] ? 47.0 : 46.0;
      archive::LoggerChannels& logger = station.loggers.emplace_back();
      logger.logger = "T1";
      // Each version installs T1 anew, but one that moved the station alone.
      const std::size_t installed = c.moved[i] ? i - 1 : i;
      logger.depths = {0.05 * static_cast<double>(installed + 1)};
      if (c.since[i]) logger.since = At(*c.since[i]);
      history.push_back({At(k0600 + 3600 * static_cast<std::int64_t>(i)), station});
    }
    EXPECT_EQ(formats::StartTimes(formats::StationKeysOf(history, "T1")), c.starts);
  }
}

}  // namespace
