#include "logger/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using logger::SecondsSince2000;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

struct TextCase {
  SecondsSince2000 count;
  const char* plain;  // SecondsToDateText
  const char* shown;  // DeviceTimeToText
  bool summer;
};

TEST(Clock, CountsAsTextWithAndWithoutTheSummerHour) {
  const TextCase cases[] = {
      {0, "2000-1-1  0:0:0", "2000-1-1  0:0:0", false},
      {31622400, "2001-1-1  0:0:0", "2001-1-1  0:0:0", false},  // the day after a leap year
      {5140800, "2000-2-29  12:0:0", "2000-2-29  12:0:0", false},
      {157852799, "2004-12-31  23:59:59", "2004-12-31  23:59:59", false},
      // Last Sunday of March 2006: the start instant itself is excluded.
      {196653600, "2006-3-26  2:0:0", "2006-3-26  2:0:0", false},
      {196653601, "2006-3-26  2:0:1", "2006-3-26  3:0:1", true},
      // Last Sunday of October 2006: the end instant is excluded too.
      {215402399, "2006-10-29  1:59:59", "2006-10-29  2:59:59", true},
      {215402400, "2006-10-29  2:0:0", "2006-10-29  2:0:0", false},
      {331300800, "2010-7-1  12:0:0", "2010-7-1  13:0:0", true},
      {logger::kLargestCount, "2136-2-6  6:28:15", "2136-2-6  6:28:15", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(logger::SecondsToDateText(c.count), c.plain);
    EXPECT_EQ(logger::DeviceTimeToText(c.count), c.shown);
    EXPECT_EQ(logger::IsSummerTime(c.count), c.summer);
  }
}

struct LocalCase {
  port::LocalDateTime local;
  std::optional<SecondsSince2000> count;
};

TEST(Clock, LocalTimeToTheLoggersCount) {
  const LocalCase cases[] = {
      {{2000, 1, 1, 0, 0, 0}, 0},
      {{2001, 1, 1, 0, 0, 0}, 31622400},
      {{2010, 7, 1, 13, 0, 0}, 0x13BF3FC0},  // summer: the hour is taken off
      // The October hour that the PC passes twice is standard time both
      // times; the hour before it is still summer time.
      {{2006, 10, 29, 2, 0, 0}, 215402400},
      {{2006, 10, 29, 2, 30, 0}, 215404200},
      {{2006, 10, 29, 2, 59, 59}, 215405999},
      {{2006, 10, 29, 1, 59, 59}, 215402399 - 3600},
      {{2006, 10, 29, 1, 30, 0}, 215404200 - 7200},
      // 02:00:00 on the last Sunday of March is still standard time.
      {{2006, 3, 26, 2, 0, 0}, 196653600},
      {{2006, 3, 26, 2, 0, 1}, 196653601 - 3600},
      // The ends of the count.
      {{2136, 2, 6, 6, 28, 15}, logger::kLargestCount},
      {{2136, 2, 6, 6, 28, 16}, std::nullopt},
      {{2136, 2, 7, 0, 0, 0}, std::nullopt},
      {{1999, 12, 31, 23, 59, 59}, std::nullopt},
      {{1970, 1, 1, 0, 0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(logger::DateText(c.local));
    EXPECT_EQ(logger::LocalTimeToDevice(c.local), c.count);
  }
}

// Fields and seconds, without a shift, past both ends of the count too;
// the summer hour only where a logger time is shown.
TEST(Clock, CalendarFieldsAndSecondsEitherSideOfTheCount) {
  const struct {
    port::LocalDateTime fields;
    std::int64_t seconds;
  } cases[] = {
      {{2000, 1, 1, 0, 0, 0}, 0},
      {{2000, 2, 29, 12, 0, 0}, 5140800},
      {{2001, 1, 1, 0, 0, 0}, 31622400},
      {{2006, 10, 29, 1, 59, 59}, 215402399},
      {{2136, 2, 6, 6, 28, 15}, logger::kLargestCount},
      {{2136, 2, 6, 7, 28, 15}, std::int64_t{logger::kLargestCount} + 3600},
      {{1999, 12, 31, 23, 59, 59}, -1},
      {{1999, 1, 1, 0, 0, 0}, -365 * 86400},
      {{1996, 1, 1, 0, 0, 0}, -1461 * 86400},  // a leap year before 2000
      {{1995, 12, 31, 0, 0, 0}, -1462 * 86400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(logger::DateText(c.fields));
    EXPECT_EQ(logger::CalendarSeconds(c.fields), c.seconds);
    if (c.seconds >= 0 && c.seconds <= std::int64_t{logger::kLargestCount}) {
      EXPECT_EQ(logger::CalendarFields(static_cast<SecondsSince2000>(c.seconds)), c.fields);
    }
  }
  EXPECT_EQ(logger::DeviceTimeFields(215402399), (port::LocalDateTime{2006, 10, 29, 2, 59, 59}));
  EXPECT_EQ(logger::DeviceTimeSeconds(215402399), 215402399 + 3600);
  EXPECT_EQ(logger::DeviceTimeSeconds(215402400), 215402400);
}

TEST(Clock, WireFormIsEightUpperCaseDigitsMostSignificantFirst) {
  EXPECT_EQ(logger::ClockToWire(31622400), "01E28500");
  EXPECT_EQ(logger::ClockToWire(0), "00000000");
  EXPECT_EQ(logger::ClockToWire(0x13BF3FC0), "13BF3FC0");
  EXPECT_EQ(logger::ClockFromWire(Bytes("01E28500")), 31622400u);
  EXPECT_EQ(logger::ClockFromWire(Bytes("FFFFFFFF")), logger::kLargestCount);
  // ":" passes the digit rule as 3; lower case and blanks do not.
  EXPECT_EQ(logger::ClockFromWire(Bytes(":0000000")), 0x30000000u);
  EXPECT_EQ(logger::ClockFromWire(Bytes("01e28500")), std::nullopt);
  EXPECT_EQ(logger::ClockFromWire(Bytes("0000000 ")), std::nullopt);
  EXPECT_EQ(logger::ClockFromWire(Bytes("0000000")), std::nullopt);
}

}  // namespace
