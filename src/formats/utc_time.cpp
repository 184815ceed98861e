#include "formats/utc_time.h"

#include "exports/shown_time.h"

namespace formats {
namespace {

constexpr std::int64_t kDay = 86400;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian,
// eras of 400 years).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

port::LocalDateTime CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d, 0, 0, 0};
}

}  // namespace

port::LocalDateTime UtcFields(std::int64_t utc) {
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

std::string UtcText(std::int64_t utc) { return exports::IsoTime(UtcFields(utc)) + 'Z'; }

std::optional<std::int64_t> ParseUtcTime(std::string_view text) {
  if (text.empty() || text.back() != 'Z') return std::nullopt;
  const auto fields = exports::ParseIsoTime(text.substr(0, text.size() - 1));
  if (!fields) return std::nullopt;
  return UtcSeconds(*fields);
}

}  // namespace formats
