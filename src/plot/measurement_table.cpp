/*
 * Turns calendar times into second counts and back, and keeps a channel's readings as floats with
 * the error codes in a separate list. CalendarTime and RowTimeAt both rest on DaysInMonth, so the
 * two directions agree on leap years. Append writes the float column and the error list together,
 * and operator[] joins them again by row.
 */
#include "plot/measurement_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {
namespace {

constexpr int kFirstYear = 2000;
constexpr int kLastYear = 2136;
constexpr std::int64_t kDaysFrom1970To2000 = 10957;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kDaysPer4Years = 4 * 365 + 1;  // the first of the four is a leap year

int DaysInMonth(int year, int month) {
  static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Every fourth year is a leap year here, so 2100 has a 29 February too.
  return month == 2 && year % 4 == 0 ? 29 : kLengths[month - 1];
}

std::int64_t DaysSince2000(int year, int month, int day) {
  const int y = year - kFirstYear;
  // (y + 3) / 4 counts the leap years before this one: 2001 gives 365 + 1 = 366, as 2000 had 366
  // days.
  std::int64_t days = 365LL * y + (y + 3) / 4;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day - 1;
}

constexpr float kErrorValue = std::numeric_limits<float>::quiet_NaN();

}  // namespace

std::string_view ErrorMarkText(ErrorMark mark) {
  // Indexed by the enum's value, so the order must match ErrorMark: kErr003 is 4 and finds
  // "ERR003".
  static constexpr std::string_view kTexts[] = {"",       "ERR000", "ERR001", "ERR002", "ERR003",
                                                "ERR004", "ERR005", "ERR006", "ERR007", "ERR008",
                                                "ERR009", "ERR00X", "ERR00"};
  return kTexts[static_cast<std::size_t>(mark)];
}

std::optional<RowTime> CalendarTime(int year, int month, int day, int hour, int minute,
                                    int second) {
  // The month is checked before DaysInMonth uses it as an array index.
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return std::nullopt;
  const std::int64_t days = kDaysFrom1970To2000 + DaysSince2000(year, month, day);
  return RowTime{
      year, month, day, hour, minute, second, ((days * 24 + hour) * 60 + minute) * 60 + second};
}

RowTime RowTimeAt(std::int64_t seconds) {
  RowTime t;
  t.seconds = seconds;
  const std::int64_t days = seconds / kSecondsPerDay - kDaysFrom1970To2000;
  const std::int64_t of_day = seconds % kSecondsPerDay;
  t.hour = static_cast<int>(of_day / 3600);
  t.minute = static_cast<int>(of_day / 60 % 60);
  t.second = static_cast<int>(of_day % 60);
  std::int64_t in_cycle = days % kDaysPer4Years;
  int year = kFirstYear + static_cast<int>(days / kDaysPer4Years) * 4;
  // The first year of a cycle has 366 days, the other three 365. Day 800 leaves 434 after that
  // year, so one more year passes (2002) and 69 days remain: 11 March.
  if (in_cycle >= 366) {
    in_cycle -= 366;
    year += 1 + static_cast<int>(in_cycle / 365);
    in_cycle %= 365;
  }
  t.year = year;
  t.month = 1;
  while (in_cycle >= DaysInMonth(year, t.month)) in_cycle -= DaysInMonth(year, t.month++);
  t.day = static_cast<int>(in_cycle) + 1;
  return t;
}

Reading ChannelColumn::operator[](std::size_t row) const {
  const float value = values_[row];
  if (!std::isnan(value)) return {value, ErrorMark::kNone};
  // The binary search needs errors_ ascending by row, and each NaN needs its entry there, since
  // the result is used without a check.
  const auto at = std::lower_bound(errors_.begin(), errors_.end(), row,
                                   [](const RowError& e, std::size_t r) { return e.row < r; });
  return {0.0f, at->error};
}

void ChannelColumn::Append(const Reading& reading) {
  if (reading.IsError()) {
    // Before the push, values_.size() is the index of the new row; pushing the value first would
    // record the error one row too far.
    errors_.push_back({values_.size(), reading.error});
    values_.push_back(kErrorValue);
  } else {
    values_.push_back(reading.value);
  }
}

bool operator==(const ChannelColumn& a, const ChannelColumn& b) {
  // The errors' NaNs compare unequal as floats; their rows are compared in
  // the error list.
  return a.errors_ == b.errors_ &&
         std::equal(a.values_.begin(), a.values_.end(), b.values_.begin(), b.values_.end(),
                    [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); });
}

std::size_t CountErrors(const ChannelColumn& column) { return column.Errors().size(); }

}  // namespace plot
