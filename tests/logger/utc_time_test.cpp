/*
 * Checks the conversions between UTC texts, calendar fields, the logger's counts and the PC's zone
 * offset. Seconds since 1970 are the common form: texts and fields turn into them and back, and a
 * count is reached by subtracting 946684800, the start of 2000, and adding the offset of the
 * logger's clock. An empty optional stands for input that is refused or a span that holds no
 * count. The zone test changes the TZ variable of the whole process, so its fixture puts the old
 * value back.
 */
#include "logger/utc_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

TEST(UtcTime, TextsReadAndWritten) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> utc;
    const char* written;  // UtcText of utc, where it differs from text
  };
  // Seconds may be left out, and a fraction is cut, not rounded: .999 still gives second 0. The
  // year 2136 case is the start of 2000 plus the largest 32-bit count. Day 30 of February, hour 24
  // and second 60 are refused instead of being carried over.
  const Case cases[] = {
      {"2026-05-01T00:00:00Z", 1777593600, nullptr},
      {"2000-01-01T00:00:00Z", 946684800, nullptr},
      {"1969-12-31T23:59:59Z", -1, nullptr},
      {"2024-02-29T23:59:59Z", 1709251199, nullptr},
      {"2136-02-07T06:28:15Z", 946684800 + 0xFFFFFFFFll, nullptr},
      {"2026-05-01T06:30Z", 1777617000, "2026-05-01T06:30:00Z"},
      {"2026-05-01T00:00:00.999Z", 1777593600, "2026-05-01T00:00:00Z"},
      {"", {}, nullptr},
      {"2026-05-01", {}, nullptr},
      {"2026-05-01T00:00:00", {}, nullptr},  // a shown time, not UTC
      {"2026-05-01T00:00:00+01:00", {}, nullptr},
      {"2026-05-01 00:00:00Z", {}, nullptr},
      {"2026-5-01T00:00:00Z", {}, nullptr},
      {"2026-02-30T00:00:00Z", {}, nullptr},
      {"2025-02-29T00:00:00Z", {}, nullptr},
      {"2026-13-01T00:00:00Z", {}, nullptr},
      {"2026-05-01T24:00:00Z", {}, nullptr},
      {"2026-05-01T00:60:00Z", {}, nullptr},
      {"2026-05-01T00:00:60Z", {}, nullptr},
      {"2026-05-01T00:00:00.Z", {}, nullptr},
      {"2026-05-01T00:00.5Z", {}, nullptr},
      {"2026-05-01T00:00:0Z", {}, nullptr},
      {"'; DROP TABLE x;--", {}, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logger::ParseUtcTime(c.text), c.utc) << c.text;
    if (c.utc) {
      EXPECT_EQ(logger::UtcText(*c.utc), c.written ? c.written : c.text) << c.text;
    }
  }
}

TEST(UtcTime, FieldsAndSecondsAreOneCalendar) {
  // -86401 is 1969-12-30T23:59:59, where a division that rounds toward zero would pick the wrong
  // day. 5242880000 lies beyond what a 32-bit count from 2000 can reach.
  for (const std::int64_t utc : {std::int64_t{-86401}, std::int64_t{0}, std::int64_t{951782400},
                                 std::int64_t{1777617001}, std::int64_t{5242880000}}) {
    EXPECT_EQ(logger::UtcSeconds(logger::UtcFields(utc)), utc) << utc;
  }
  const port::LocalDateTime leap_day = logger::UtcFields(951782400);  // 2000-02-29
  EXPECT_EQ(leap_day.year, 2000);
  EXPECT_EQ(leap_day.month, 2);
  EXPECT_EQ(leap_day.day, 29);
}

TEST(UtcTime, OffsetIsPlusOrMinusHoursAndMinutes) {
  struct Case {
    const char* text;
    std::optional<logger::UtcOffset> seconds;
  };
  // The sign covers hours and minutes alike: -03:30 is -(3 * 3600 + 30 * 60) = -12600. Zero is a
  // valid offset and differs from a refused text.
  const Case cases[] = {{"+01:00", 3600}, {"-03:30", -12600}, {"+00:00", 0},  {"+14:00", 50400},
                        {"+15:00", {}},   {"+01:60", {}},     {"01:00", {}},  {"+1:00", {}},
                        {"+01:00 ", {}},  {"UTC+1", {}},      {"+0a:00", {}}, {"", {}}};
  for (const Case& c : cases) EXPECT_EQ(logger::ParseUtcOffset(c.text), c.seconds) << c.text;
}

TEST(UtcTime, CountsAreTheLoggersStandardTime) {
  // 2026-05-01T00:00:00Z on a clock an hour ahead of UTC.
  constexpr std::uint32_t kCount = 1777593600 - 946684800 + 3600;
  EXPECT_EQ(logger::UtcOfCount(kCount, 3600), 1777593600);
  EXPECT_EQ(logger::CountOfUtc(1777593600, 3600), kCount);
  struct Case {
    const char* name;
    std::optional<std::int64_t> from, to;
    logger::UtcOffset offset;
    std::optional<logger::CountSpan> counts;
  };
  // A missing end becomes the smallest or largest count, and an end out of range is clipped to it.
  // With offset 3600, from = 0 falls below zero and becomes 0, while to = 946684800 becomes 3600.
  // A span ending at 946684799 with offset 0 would end at count -1, so nothing remains.
  const Case cases[] = {
      {"open", {}, {}, 0, logger::CountSpan{0, logger::kLargestCount}},
      {"both", 1777593600, 1777593660, 3600, logger::CountSpan{kCount, kCount + 60}},
      {"before 2000 clipped", 0, 946684800, 3600, logger::CountSpan{0, 3600}},
      {"past the largest clipped", 946684800, 1e10, 0, logger::CountSpan{0, logger::kLargestCount}},
      {"wholly before 2000", 0, 946684799, 0, std::nullopt},
      {"wholly past the largest", 946684800 + 0x100000000ll, {}, 0, std::nullopt},
      {"from after to", 1777593660, 1777593600, 0, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(logger::CountsOfUtcSpan(c.from, c.to, c.offset), c.counts) << c.name;
}

class PcTimeZone : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is copied because a later setenv may invalidate the pointer. An unset TZ leaves
    // saved_ empty, and TearDown then unsets it again instead of setting an empty value.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static void Use(const char* tz) {
    setenv("TZ", tz, 1);
    // tzset makes the C library read the changed TZ.
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(PcTimeZone, StandardOffsetLeavesTheSummerHourOut) {
  using std::chrono::system_clock;
  // One date in each half of the year, so that summer time is met on both hemispheres: Sydney has
  // it in January, when its clocks are at 39600, and 36000 is still expected.
  const auto january = system_clock::from_time_t(1767268800);  // 2026-01-01T12:00:00Z
  const auto july = system_clock::from_time_t(1782907200);     // 2026-07-01T12:00:00Z
  struct Case {
    const char* tz;
    logger::UtcOffset standard;
  };
  const Case cases[] = {{"UTC", 0},
                        {"Europe/Berlin", 3600},
                        {"America/New_York", -18000},
                        {"Australia/Sydney", 36000},
                        {"Europe/Dublin", 0},  // its summer time is its standard time by law
                        {"Asia/Kolkata", 19800}};
  for (const Case& c : cases) {
    Use(c.tz);
    EXPECT_EQ(logger::PcStandardOffset(january), c.standard) << c.tz;
    EXPECT_EQ(logger::PcStandardOffset(july), c.standard) << c.tz;
  }
}

}  // namespace
