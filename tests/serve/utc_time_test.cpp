// The times of the page and its API: ISO 8601 UTC text, and the PC zone's
// standard offset.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>

#include "serve/utc_time.h"

namespace {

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
