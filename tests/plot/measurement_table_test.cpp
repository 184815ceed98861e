// The compact table: times as counts, values as floats, error codes apart.
#include "plot/measurement_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using plot::ErrorMark;
using plot::Reading;

// Steps through the years, months and day numbers up to 31 and sends the dates that exist to a
// count and back. The whole RowTime is compared, so the date, the time of day and the count must
// all survive the round trip.
TEST(RowTimes, EveryDayOfTheLoggersCalendarComesBackFromItsCount) {
  std::int64_t previous = 0;
  for (int year = 2000; year <= 2136; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        // The time of day changes with the date, so hours, minutes and seconds are tried too: day
        // 24 gives 0:48:35 and day 31 gives 7:37:28. The seconds, 59 - day, stay between 28 and
        // 58.
        const auto t = plot::CalendarTime(year, month, day, day % 24, (day * 7) % 60, 59 - day);
        // A date such as 4-31 gives no time, and there is nothing to dereference below.
        if (!t) continue;
        ASSERT_EQ(plot::RowTimeAt(t->seconds), *t) << year << '-' << month << '-' << day;
        // Strictly greater, so no two dates share a count and sorting by count is sorting by date.
        ASSERT_GT(t->seconds, previous) << year << '-' << month << '-' << day;
        previous = t->seconds;
      }
    }
  }
  EXPECT_EQ(plot::RowTimeAt(946684800), (plot::RowTime{2000, 1, 1, 0, 0, 0, 946684800}));
  // The logger's calendar has 2100-2-29; the last second it can write.
  EXPECT_EQ(plot::RowTimeAt(4107542400), (plot::RowTime{2100, 2, 29, 0, 0, 0, 4107542400}));
  EXPECT_EQ(plot::RowTimeAt(plot::CalendarTime(2136, 12, 31, 23, 59, 59)->seconds).year, 2136);
}

TEST(RowTimes, NoSuchCalendarTime) {
  struct Case {
    const char* name;
    int y, mo, d, h, mi, s;
  };
  // Each row spoils one field and leaves the rest valid, mostly by a single step: 1999-12-31
  // 23:59:59 is one second before the year 2000 begins.
  const Case cases[] = {
      {"before 2000", 1999, 12, 31, 23, 59, 59},
      {"after 2136", 2137, 1, 1, 0, 0, 0},
      {"2-29 of 2001", 2001, 2, 29, 0, 0, 0},
      {"4-31", 2010, 4, 31, 0, 0, 0},
      {"month 0", 2010, 0, 1, 0, 0, 0},
      {"month 13", 2010, 13, 1, 0, 0, 0},
      {"day 0", 2010, 1, 0, 0, 0, 0},
      {"hour 24", 2010, 1, 1, 24, 0, 0},
      {"minute 60", 2010, 1, 1, 0, 60, 0},
      {"second 60", 2010, 1, 1, 0, 0, 60},
      {"negative", 2010, 1, 1, -1, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(plot::CalendarTime(c.y, c.mo, c.d, c.h, c.mi, c.s)) << c.name;
}

TEST(ChannelColumn, KeepsEveryReadingWithItsCodeApart) {
  const Reading readings[] = {{20.5f, ErrorMark::kNone}, {0, ErrorMark::kErr003},
                              {-0.0f, ErrorMark::kNone}, {0, ErrorMark::kErr00X},
                              {0, ErrorMark::kErr00},    {65535.0f, ErrorMark::kNone},
                              {0, ErrorMark::kErr000}};
  plot::ChannelColumn column;
  for (const auto& r : readings) column.Append(r);
  ASSERT_EQ(column.size(), std::size(readings));
  for (std::size_t row = 0; row < std::size(readings); ++row) {
    EXPECT_EQ(column[row], readings[row]) << row;
    // An error still takes its row in Values(), as a NaN, so row numbers mean the same for values
    // and for errors. The check works both ways: a plain -0.0 or 65535 must not turn into a gap.
    EXPECT_EQ(std::isnan(column.Values()[row]), readings[row].IsError()) << row;
  }
  EXPECT_EQ(column.Errors(), (std::vector<plot::RowError>{{1, ErrorMark::kErr003},
                                                          {3, ErrorMark::kErr00X},
                                                          {4, ErrorMark::kErr00},
                                                          {6, ErrorMark::kErr000}}));
  EXPECT_EQ(plot::CountErrors(column), 4u);
}

TEST(ChannelColumn, ColumnsAreEqualWhenTheirReadingsAre) {
  const auto column_of = [](std::initializer_list<Reading> readings) {
    plot::ChannelColumn column;
    for (const auto& r : readings) column.Append(r);
    return column;
  };
  const Reading a{1.5f, ErrorMark::kNone}, err3{0, ErrorMark::kErr003}, err5{0, ErrorMark::kErr005};
  EXPECT_EQ(column_of({a, err3}), column_of({a, err3}));  // the gaps' NaNs are no difference
  EXPECT_NE(column_of({a, err3}), column_of({a, err5}));
  // The same two readings in the other order: the row of a reading is part of equality.
  EXPECT_NE(column_of({a, err3}), column_of({err3, a}));
  EXPECT_NE(column_of({a, err3}), column_of({a}));
  EXPECT_NE(column_of({a}), column_of({{1.6f, ErrorMark::kNone}}));
}

}  // namespace
