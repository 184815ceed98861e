#include "logger/clock.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "link/hex_codec.h"

namespace logger {
namespace {

constexpr std::uint32_t kSecondsPerDay = 86400;
constexpr std::uint32_t kDaysPerCycle = 1461;  // four years, the first a leap year
constexpr std::uint32_t kDaysInLeapYear = 366;
constexpr std::uint32_t kDaysInCommonYear = 365;

constexpr std::array<int, 12> MonthLengths(bool leap) {
  return {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}

// Day number of the last Sunday on or before `day` (day 0 is a Saturday).
constexpr std::uint32_t SundayOnOrBefore(std::uint32_t day) { return day - (day + 6) % 7; }

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

}  // namespace

std::string DateText(const port::LocalDateTime& fields) {
  // "%d-%d-%d  %d:%d:%d", by to_chars: a file's every row has one.
  char text[80];
  char* end = text;
  const auto put = [&end, &text](int value, std::string_view after) {
    end = std::to_chars(end, text + sizeof text, value).ptr;
    end = std::copy(after.begin(), after.end(), end);
  };
  put(fields.year, "-");
  put(fields.month, "-");
  put(fields.day, "  ");
  put(fields.hour, ":");
  put(fields.minute, ":");
  put(fields.second, "");
  return std::string(text, end);
}

std::string SecondsToDateText(SecondsSince2000 count) { return DateText(CalendarFields(count)); }

port::LocalDateTime CalendarFields(SecondsSince2000 count) {
  const std::uint32_t second = count % 60;
  const std::uint32_t minute = count / 60 % 60;
  const std::uint32_t hour = count / 3600 % 24;
  const std::uint32_t n = count / kSecondsPerDay;
  std::uint32_t year = 2000 + 4 * (n / kDaysPerCycle);
  std::uint32_t d = n % kDaysPerCycle;
  bool leap = true;
  if (d >= kDaysInLeapYear) {
    d -= kDaysInLeapYear;
    year += 1 + d / kDaysInCommonYear;
    d %= kDaysInCommonYear;
    leap = false;
  }
  int day = static_cast<int>(d) + 1;
  int month = 0;
  const auto lengths = MonthLengths(leap);
  while (month < 11 && lengths[month] < day) day -= lengths[month++];
  return {static_cast<int>(year),  month + 1, day, static_cast<int>(hour), static_cast<int>(minute),
          static_cast<int>(second)};
}

std::int64_t CalendarSeconds(const port::LocalDateTime& fields) {
  const std::int64_t y = fields.year - 2000;
  // One extra day for each leap year from 2000 up to the year before
  // (fewer days for years before 2000).
  std::int64_t days = 365 * y + FloorDiv(y + 3, 4);
  const auto lengths = MonthLengths(y % 4 == 0);
  for (int m = 1; m < fields.month; ++m) days += lengths[m - 1];
  days += fields.day - 1;
  return ((days * 24 + fields.hour) * 60 + fields.minute) * 60 + fields.second;
}

bool IsSummerTime(SecondsSince2000 count) {
  const std::uint32_t n = count / kSecondsPerDay;
  const std::uint32_t d = n % kDaysPerCycle;
  const bool leap = d < kDaysInLeapYear;
  const std::uint32_t january1 = leap ? n - d : n - (d - kDaysInLeapYear) % kDaysInCommonYear;
  const std::uint32_t extra = leap ? 1 : 0;
  const std::uint32_t march31 = january1 + 89 + extra;
  const std::uint32_t october31 = january1 + 303 + extra;
  const std::uint64_t start = std::uint64_t{SundayOnOrBefore(march31)} * kSecondsPerDay + 7200;
  const std::uint64_t end = std::uint64_t{SundayOnOrBefore(october31)} * kSecondsPerDay + 7200;
  return start < count && count < end;
}

std::string DeviceTimeToText(SecondsSince2000 count) { return DateText(DeviceTimeFields(count)); }

port::LocalDateTime DeviceTimeFields(SecondsSince2000 count) {
  // Summer lies far from both ends of the count, so the shift cannot wrap.
  return CalendarFields(IsSummerTime(count) ? count + 3600 : count);
}

std::int64_t DeviceTimeSeconds(SecondsSince2000 count) {
  return std::int64_t{count} + (IsSummerTime(count) ? 3600 : 0);
}

std::optional<SecondsSince2000> LocalTimeToDevice(const port::LocalDateTime& local) {
  if (local.year < 2000 || local.month < 1 || local.month > 12) return std::nullopt;
  const std::int64_t s = CalendarSeconds(local);
  if (s < 0 || s > std::int64_t{kLargestCount}) return std::nullopt;
  const auto count = static_cast<SecondsSince2000>(s);
  // The test is made on the local count; in the hour that October repeats
  // the second pass is taken as standard time too.
  return IsSummerTime(count) ? count - 3600 : count;
}

std::string ClockToWire(SecondsSince2000 count) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8)
    devlink::AppendHexByte(text, static_cast<std::uint8_t>(count >> shift));
  return text;
}

std::optional<SecondsSince2000> ClockFromWire(std::span<const std::uint8_t> text) {
  if (text.size() != kClockWireLength) return std::nullopt;
  return devlink::DecodeHexNumber(text);
}

}  // namespace logger
