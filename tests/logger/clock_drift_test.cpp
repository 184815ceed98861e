#include "logger/clock_drift.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockDrift, TextSaysHowFarAndWhichWay) {
  struct Case {
    std::int64_t drift;
    const char* text;
  };
  const Case cases[] = {
      {0, "logger on time with the PC"},
      {1, "logger on time with the PC"},
      {-1, "logger on time with the PC"},
      {2, "logger 2 s ahead of the PC"},
      {-5, "logger 5 s behind the PC"},
      {-192, "logger 3 min 12 s behind the PC"},
      {60, "logger 1 min 0 s ahead of the PC"},
      {3605, "logger 1 h 0 min 5 s ahead of the PC"},
      {-(2 * 86400 + 3661), "logger 2 d 1 h 1 min 1 s behind the PC"},
      // A logger whose clock restarted at count 0, read in 2026.
      {-(9852 * 86400LL + 37800), "logger 9852 d 10 h 30 min 0 s behind the PC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drift);
    EXPECT_EQ(logger::ClockDriftText(c.drift), c.text);
  }
}

TEST(ClockDrift, ShortTextIsSignedAndAsFineAsItsSizeNeeds) {
  struct Case {
    std::int64_t drift;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 s"},
      {3, "+3 s"},
      {-59, "-59 s"},
      {60, "+1 min 0 s"},
      {-125, "-2 min 5 s"},
      {3599, "+59 min 59 s"},
      {3600, "+1 h 0 min"},
      {-(4 * 3600 + 12 * 60 + 29), "-4 h 12 min"},
      {4 * 3600 + 12 * 60 + 30, "+4 h 13 min"},
      {86400 - 31, "+23 h 59 min"},
      {86400 - 30, "+1 d"},
      {-(86400 + 12 * 3600 - 1), "-1 d"},
      {86400 + 12 * 3600, "+2 d"},
      // A logger whose clock restarted at count 0, read in 2026.
      {-83401081, "-965 d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drift);
    EXPECT_EQ(logger::ShortDriftText(c.drift), c.text);
  }
}

TEST(ClockDrift, ComparesInTheLoggersStandardTime) {
  struct Case {
    const char* name;
    logger::SecondsSince2000 logger_count;
    port::LocalDateTime pc;
    std::optional<std::int64_t> drift;
  };
  const Case cases[] = {
      // 2010-07-01 12:00:00 standard time is 13:00:00 summer time on the PC.
      {"summer, on time", 331300800, {2010, 7, 1, 13, 0, 0}, 0},
      {"summer, logger behind", 331300800 - 192, {2010, 7, 1, 13, 0, 0}, -192},
      {"winter, logger ahead", 31622400 + 5, {2001, 1, 1, 0, 0, 0}, 5},
      {"PC before 2000", 0, {1999, 12, 31, 23, 59, 59}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logger::ClockDrift(c.logger_count, c.pc), c.drift);
  }
}

}  // namespace
