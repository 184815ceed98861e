// Record times as the measurement file shows them, in ISO 8601, and the
// stored counts a range of shown times covers around both clock changes.
#include "exports/shown_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "logger/clock.h"

namespace {

using exports::CountsShownBetween;
using exports::FirstCountShownFrom;
using exports::IsoTime;
using exports::LastCountShownUpTo;
using exports::ParseIsoTime;

// The clock changes of 2006: 02:00 on the last Sundays of March and October.
constexpr std::uint32_t kSummerStarts = 196653600;
// Counts run in standard time, and the summer hour is added when shown. It applies from
// kSummerStarts + 1 through kSummerEnds - 1, so 02:00:00 to 02:59:59 is shown once in the hour
// before this count and once in the hour from it.
constexpr std::uint32_t kSummerEnds = 215402400;

// For the tables' own texts, which must all parse. A mistyped one is reported as a failure with
// its text, and the test goes on with an empty time instead of reading an optional that holds
// nothing.
port::LocalDateTime Shown(const char* text) {
  const auto time = ParseIsoTime(text);
  if (!time) ADD_FAILURE() << "not a time: " << text;
  return time.value_or(port::LocalDateTime{});
}

// The rows sit on the seconds where the shown hour jumps. kSummerStarts still shows 02:00:00, and
// one second later the clock shows 03:00:01.
TEST(ShownTime, IsZeroPaddedIsoOfTheTimeTheFileShows) {
  const struct {
    std::uint32_t count;
    const char* iso;
  } cases[] = {
      {0, "2000-01-01T00:00:00"},
      {195998400, "2006-03-18T12:00:00"},
      {kSummerStarts, "2006-03-26T02:00:00"},
      {kSummerStarts + 1, "2006-03-26T03:00:01"},  // the summer hour added
      {kSummerEnds - 1, "2006-10-29T02:59:59"},
      {kSummerEnds, "2006-10-29T02:00:00"},  // the hour shown again
      {logger::kLargestCount, "2136-02-06T06:28:15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(IsoTime(c.count), c.iso);
    // The same fields as the measurement file's time text.
    EXPECT_EQ(logger::DateText(*ParseIsoTime(c.iso)), logger::DeviceTimeToText(c.count));
  }
}

// Seconds may be left out and then count as 0, and a blank may stand for the "T". A zone is
// refused, as the shown times carry none. Days are checked against the month and the leap year, so
// 29 February passes for 2004 and not for 2005. A year before the first count still parses; the
// bounds deal with it later.
TEST(ShownTime, ParsesIsoTimesWithoutAZoneAndRefusesAnythingElse) {
  const struct {
    const char* text;
    std::optional<port::LocalDateTime> time;
  } cases[] = {
      {"2006-03-18T12:00:00", port::LocalDateTime{2006, 3, 18, 12, 0, 0}},
      {"2006-03-18 12:34:56", port::LocalDateTime{2006, 3, 18, 12, 34, 56}},
      {"2006-03-18T12:34", port::LocalDateTime{2006, 3, 18, 12, 34, 0}},
      {"2004-02-29T00:00:00", port::LocalDateTime{2004, 2, 29, 0, 0, 0}},
      {"1999-12-31T23:59:59", port::LocalDateTime{1999, 12, 31, 23, 59, 59}},
      {"2006-03-18T12:00:00Z", std::nullopt},
      {"2006-03-18T12:00:00+01:00", std::nullopt},
      {"2006-3-18T12:00:00", std::nullopt},
      {"2006-03-18", std::nullopt},
      {"2006-03-18T12", std::nullopt},
      {"2006-03-18T12:00:0x", std::nullopt},
      {"2006/03/18T12:00:00", std::nullopt},
      {"2005-02-29T00:00:00", std::nullopt},
      {"2006-04-31T00:00:00", std::nullopt},
      {"2006-00-10T00:00:00", std::nullopt},
      {"2006-13-10T00:00:00", std::nullopt},
      {"2006-03-00T00:00:00", std::nullopt},
      {"2006-03-18T24:00:00", std::nullopt},
      {"2006-03-18T12:60:00", std::nullopt},
      {"2006-03-18T12:00:60", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseIsoTime(c.text), c.time);
  }
}

// A bound can be a time that was never shown or one shown twice. For 02:30 in October the first
// count is kSummerEnds - 1800, where 01:30 standard time is shown with the summer hour, and the
// last is kSummerEnds + 1800. For 02:30 in March the first lies one above the last, so no count is
// between them.
TEST(ShownTime, BoundsBecomeTheStoredCountsThatCoverEveryRecordOfTheirText) {
  const struct {
    const char* name;
    const char* shown;
    // Without a value when no count is shown at or after the time, as for 2137.
    std::optional<std::uint32_t> first_from;  // as a --from bound
    std::optional<std::uint32_t> last_up_to;  // as a --to bound
  } cases[] = {
      {"standard time", "2006-03-18T12:00:00", 195998400, 195998400},
      {"summer time", "2010-07-01T13:00:00", 331300800, 331300800},
      {"the last second before the March change", "2006-03-26T02:00:00", kSummerStarts,
       kSummerStarts},
      // 02:00:01 to 03:00:00 of that day is never shown.
      {"inside the skipped March hour", "2006-03-26T02:30:00", kSummerStarts + 1, kSummerStarts},
      {"the skipped hour's end", "2006-03-26T03:00:00", kSummerStarts + 1, kSummerStarts},
      {"the first second after the skipped hour", "2006-03-26T03:00:01", kSummerStarts + 1,
       kSummerStarts + 1},
      // From the summer pass of the hour to the standard time pass.
      {"the repeated October hour's start", "2006-10-29T02:00:00", kSummerEnds - 3600, kSummerEnds},
      {"inside the repeated October hour", "2006-10-29T02:30:00", kSummerEnds - 1800,
       kSummerEnds + 1800},
      {"the repeated hour's last second", "2006-10-29T02:59:59", kSummerEnds - 1,
       kSummerEnds + 3599},
      {"just before the repeated hour", "2006-10-29T01:59:59", kSummerEnds - 3601,
       kSummerEnds - 3601},
      {"just after the repeated hour", "2006-10-29T03:00:00", kSummerEnds + 3600,
       kSummerEnds + 3600},
      {"the first count", "2000-01-01T00:00:00", 0, 0},
      {"before any count", "1999-12-31T23:59:59", 0, std::nullopt},
      {"the last count", "2136-02-06T06:28:15", logger::kLargestCount, logger::kLargestCount},
      {"after every count", "2137-01-01T00:00:00", std::nullopt, logger::kLargestCount},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both directions are asked for the same text, so each row also shows whether that time
    // belongs to one count, to several or to none.
    EXPECT_EQ(FirstCountShownFrom(Shown(c.shown)), c.first_from);
    EXPECT_EQ(LastCountShownUpTo(Shown(c.shown)), c.last_up_to);
  }
}

// Every second around both changes: the range of the text a count is shown
// at holds that count, and no count shown outside the range's ends.
TEST(ShownTime, TheRangeOfACountsOwnTextHoldsItAroundBothClockChanges) {
  for (const std::uint32_t change : {kSummerStarts, kSummerEnds}) {
    // 7300 seconds is a little over two hours to each side. That takes in the skipped hour, both
    // passes of the repeated hour and some ordinary time around them.
    for (std::uint32_t count = change - 7300; count <= change + 7300; ++count) {
      const port::LocalDateTime shown = logger::DeviceTimeFields(count);
      const auto range = CountsShownBetween(shown, shown);
      // Must stop the test here, since the next lines read the range. A count's own text always
      // has at least that count in it.
      ASSERT_TRUE(range) << count;
      ASSERT_LE(*range->from, count) << count;
      ASSERT_GE(*range->to, count) << count;
      // Both ends must show the very text asked for. In the repeated hour they are two counts 3600
      // apart, elsewhere the same one.
      ASSERT_EQ(logger::DeviceTimeFields(*range->from), shown) << count;
      ASSERT_EQ(logger::DeviceTimeFields(*range->to), shown) << count;
    }
  }
}

TEST(ShownTime, ARangeIsUnbrokenOpenWhereNoBoundIsGivenAndNoneWhenNoCountLiesInIt) {
  using Range = std::optional<archive::TimeRange>;
  // Wraps the bounds into a range that exists. R with two empty bounds means every count, while
  // Range() means that no count fits; the tests below must keep these two apart.
  const auto R = [](std::optional<std::uint32_t> from, std::optional<std::uint32_t> to) {
    return Range(archive::TimeRange{from, to});
  };
  const struct {
    const char* name;
    const char* from;  // nullptr: open
    const char* to;
    Range range;
  } cases[] = {
      {"both open", nullptr, nullptr, R(std::nullopt, std::nullopt)},
      {"from alone", "2006-03-18T12:00:00", nullptr, R(195998400, std::nullopt)},
      {"to alone", nullptr, "2006-03-18T12:00:00", R(std::nullopt, 195998400)},
      {"one second", "2006-03-18T12:00:00", "2006-03-18T12:00:00", R(195998400, 195998400)},
      // Both passes of 02:30 to 02:40, and what lies between them.
      {"within the repeated hour", "2006-10-29T02:30:00", "2006-10-29T02:40:00",
       R(kSummerEnds - 1800, kSummerEnds + 2400)},
      {"inside the skipped hour", "2006-03-26T02:10:00", "2006-03-26T02:50:00", Range()},
      {"across the skipped hour", "2006-03-26T01:59:00", "2006-03-26T03:01:00",
       R(kSummerStarts - 60, kSummerStarts + 60)},
      {"ending before any count", nullptr, "1999-12-31T23:59:59", Range()},
      {"starting after every count", "2137-01-01T00:00:00", nullptr, Range()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Maps a missing text to an unset bound, so that Shown is never given a null pointer.
    const auto bound = [](const char* text) {
      return text ? std::optional(Shown(text)) : std::nullopt;
    };
    const Range range = CountsShownBetween(bound(c.from), bound(c.to));
    // Stops on a mismatch before the bounds are compared, so the expected range is read only when
    // it holds a value.
    ASSERT_EQ(range.has_value(), c.range.has_value());
    if (range) {
      // An open side must come back open: "from alone" expects no upper bound, not the largest
      // count.
      EXPECT_EQ(range->from, c.range->from);
      EXPECT_EQ(range->to, c.range->to);
    }
  }
}

}  // namespace
