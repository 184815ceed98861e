/*
 * Converts between a logger's count of seconds since 2000, UTC seconds since 1970 and ISO 8601
 * text. Calendar work goes through a day number: DaysFromCivil and CivilFromDays undo each other,
 * and UtcSeconds and UtcFields handle the time of day around them. ParseUtcTime checks each field
 * before any date arithmetic, so it passes on dates that exist. The offset is added on the way to
 * a count and subtracted on the way to UTC. No state is kept between calls, but PcStandardOffset
 * depends on the time zone set on the PC.
 */
#include "logger/utc_time.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace logger {
namespace {

constexpr std::int64_t kDay = 86400;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian,
// eras of 400 years).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // The year is counted from 1 March, which puts the leap day at its end; January and February
  // belong to the year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Day of the year from 1 March. For 1 May the shifted month is 2 and (153 * 2 + 2) / 5 = 61, the
  // days of March and April together.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days; 719468 days lie between 0000-03-01 and 1970-01-01.
  return era * 146097 + doe - 719468;
}

port::LocalDateTime CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365, so that the last day of a leap year does not
  // count as the next year.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d, 0, 0, 0};
}

// The month indexes the table, so it must be 1 to 12 before the call.
bool DayOfMonth(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day >= 1 && day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The digits at text[at, at + count) as a number; nullopt if one is not a digit.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::int64_t UtcOfCount(SecondsSince2000 count, UtcOffset offset) {
  return std::int64_t{count} + kUnixOf2000 - offset;
}

std::int64_t CountOfUtc(std::int64_t utc, UtcOffset offset) { return utc - kUnixOf2000 + offset; }

std::optional<CountSpan> CountsOfUtcSpan(std::optional<std::int64_t> from,
                                         std::optional<std::int64_t> to, UtcOffset offset) {
  constexpr std::int64_t kLast = kLargestCount;
  const std::int64_t first = from ? CountOfUtc(*from, offset) : 0;
  const std::int64_t last = to ? CountOfUtc(*to, offset) : kLast;
  // Checked before clipping: a span wholly outside the clock's range would otherwise shrink to a
  // false single count at 0 or kLast.
  if (first > last || last < 0 || first > kLast) return std::nullopt;
  return CountSpan{static_cast<SecondsSince2000>(std::max<std::int64_t>(first, 0)),
                   static_cast<SecondsSince2000>(std::min(last, kLast))};
}

port::LocalDateTime UtcFields(std::int64_t utc) {
  // Rounds down before 1970 too: -1 gives day -1 and second 86399, so 1969-12-31T23:59:59. Plain
  // division would give day 0 and a negative time of day.
  const std::int64_t days = utc >= 0 ? utc / kDay : (utc - kDay + 1) / kDay;
  const std::int64_t seconds = utc - days * kDay;
  port::LocalDateTime fields = CivilFromDays(days);
  fields.hour = static_cast<int>(seconds / 3600);
  fields.minute = static_cast<int>(seconds / 60 % 60);
  fields.second = static_cast<int>(seconds % 60);
  return fields;
}

std::int64_t UtcSeconds(const port::LocalDateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * kDay + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string UtcText(std::int64_t utc) {
  const port::LocalDateTime t = UtcFields(utc);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

std::optional<std::int64_t> ParseUtcTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM, then :SS, then .digits, then Z.
  if (text.size() < 17 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text.back() != 'Z')
    return std::nullopt;
  const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2);
  std::optional<int> second = 0;
  // What stands between the minutes and the Z: empty in a text of 17 characters, ":30" in one of
  // 20.
  std::string_view rest = text.substr(16, text.size() - 17);
  if (!rest.empty()) {
    if (rest.size() < 3 || rest[0] != ':') return std::nullopt;
    second = Digits(rest, 1, 2);
    rest.remove_prefix(3);
    // One to nine digits after the point, few enough for the int in Digits; they are checked and
    // then dropped.
    if (!rest.empty() && (rest.size() < 2 || rest.size() > 10 || rest[0] != '.' ||
                          !Digits(rest, 1, rest.size() - 1)))
      return std::nullopt;
  }
  // The order matters: the optionals are tested before they are read, and the month's range before
  // DayOfMonth uses it as an index.
  if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > 12 ||
      !DayOfMonth(*year, *month, *day) || *hour > 23 || *minute > 59 || *second > 59)
    return std::nullopt;
  return UtcSeconds({*year, *month, *day, *hour, *minute, *second});
}

std::optional<UtcOffset> ParseUtcOffset(std::string_view text) {
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return std::nullopt;
  const auto hours = Digits(text, 1, 2), minutes = Digits(text, 4, 2);
  if (!hours || !minutes || *hours > 14 || *minutes > 59) return std::nullopt;
  const UtcOffset seconds = *hours * 3600 + *minutes * 60;
  // The sign covers hours and minutes together: "-03:30" is -(10800 + 1800) = -12600.
  return text[0] == '-' ? -seconds : seconds;
}

std::string UtcOffsetText(UtcOffset offset) {
  const UtcOffset minutes = (offset < 0 ? -offset : offset) / 60;
  char text[8];
  std::snprintf(text, sizeof text, "%c%02d:%02d", offset < 0 ? '-' : '+',
                static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
  return text;
}

UtcOffset PcStandardOffset(std::chrono::system_clock::time_point at) {
  // Summer time adds to the standard offset, north and south alike, and
  // half a year away from any time one of the two is standard time.
  constexpr std::int64_t kHalfYear = 182 * kDay;
  const std::int64_t now = std::chrono::system_clock::to_time_t(at);
  std::optional<long> standard;
  // The smallest of the three offsets is the standard one: in a zone of +3600 in winter and +7200
  // in summer, a July time gives 7200, 3600, 3600. A time that cannot be converted is passed over;
  // with none left the result is 0.
  for (const std::int64_t t : {now, now - kHalfYear, now + kHalfYear}) {
    const auto moment = static_cast<std::time_t>(t);
    std::tm fields{};
    if (localtime_r(&moment, &fields) == nullptr) continue;
    standard = std::min(standard.value_or(fields.tm_gmtoff), fields.tm_gmtoff);
  }
  return static_cast<UtcOffset>(standard.value_or(0));
}

}  // namespace logger
