#include "serve/utc_time.h"

#include <algorithm>
#include <charconv>
#include <ctime>

namespace serve {
namespace {

constexpr std::int64_t kLastCount = 0xFFFFFFFF;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool DaysInMonthHold(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day >= 1 && day <= days;
}

// The digits at `text[at, at + count)` as a number; nullopt if any is not a digit.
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

std::int64_t UtcOfCount(std::uint32_t count, UtcOffset offset) {
  return std::int64_t{count} + kUnixOf2000 - offset;
}

std::optional<archive::TimeRange> CountsOfUtcSpan(std::optional<std::int64_t> from,
                                                  std::optional<std::int64_t> to,
                                                  UtcOffset offset) {
  const std::int64_t first = from ? *from - kUnixOf2000 + offset : 0;
  const std::int64_t last = to ? *to - kUnixOf2000 + offset : kLastCount;
  if (first > last || last < 0 || first > kLastCount) return std::nullopt;
  return archive::TimeRange{static_cast<std::uint32_t>(std::max<std::int64_t>(first, 0)),
                            static_cast<std::uint32_t>(std::min(last, kLastCount))};
}

std::optional<std::int64_t> ParseUtcTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS, then .digits, then Z.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text.back() != 'Z')
    return std::nullopt;
  const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  std::string_view rest = text.substr(19, text.size() - 20);
  if (!rest.empty()) {
    if (rest.size() < 2 || rest.size() > 10 || rest[0] != '.' || !Digits(rest, 1, rest.size() - 1))
      return std::nullopt;
  }
  if (*month < 1 || *month > 12 || !DaysInMonthHold(*year, *month, *day) || *hour > 23 ||
      *minute > 59 || *second > 59)
    return std::nullopt;
  return DaysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * 86400 +
         *hour * 3600 + *minute * 60 + *second;
}

std::string UtcText(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm fields{};
  gmtime_r(&time, &fields);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
  return text;
}

UtcOffset PcStandardOffset(std::chrono::system_clock::time_point at) {
  const std::time_t now = std::chrono::system_clock::to_time_t(at);
  std::tm fields{};
  localtime_r(&now, &fields);
  UtcOffset offset = 0;
  bool first = true;
  for (const int month : {0, 6}) {
    std::tm probe{};
    probe.tm_year = fields.tm_year;
    probe.tm_mon = month;
    probe.tm_mday = 1;
    probe.tm_hour = 12;
    probe.tm_isdst = -1;
    const std::time_t instant = std::mktime(&probe);
    std::tm local{};
    localtime_r(&instant, &local);
    const auto gmtoff = static_cast<UtcOffset>(local.tm_gmtoff);
    offset = first ? gmtoff : std::min(offset, gmtoff);
    first = false;
  }
  return offset;
}

}  // namespace serve
