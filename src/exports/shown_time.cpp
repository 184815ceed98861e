#include "exports/shown_time.h"

#include <algorithm>
#include <array>

#include "logger/clock.h"

namespace exports {
namespace {

// A count is shown at itself or an hour later, so the counts shown at a
// given second lie within the hour before it. Summer and standard time
// change at most once in any hour, which keeps each search below to one
// change of its test.
constexpr std::int64_t kShift = 3600;
constexpr std::int64_t kLargest = logger::kLargestCount;

// The number of `digits` decimal digits at `at`.
int Number(std::string_view text, std::size_t at, std::size_t digits) {
  int value = 0;
  for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// The logger's calendar, every fourth year a leap year, so that every time
// a file shows can be given as a bound.
int DaysInMonth(int year, int month) {
  constexpr std::array<int, 12> kLengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && year % 4 == 0 ? 29 : kLengths[static_cast<std::size_t>(month - 1)];
}

bool Valid(const port::LocalDateTime& t) {
  return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) &&
         t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

std::int64_t Shown(std::int64_t count) {
  return logger::DeviceTimeSeconds(static_cast<std::uint32_t>(count));
}

// The first count of [lo, hi] that passes `test`, for a test that fails up
// to some count and passes from it on; hi + 1 when none passes.
template <typename Test>
std::int64_t FirstHolding(std::int64_t lo, std::int64_t hi, const Test& test) {
  while (lo <= hi) {
    const std::int64_t middle = lo + (hi - lo) / 2;
    if (test(middle)) {
      hi = middle - 1;
    } else {
      lo = middle + 1;
    }
  }
  return lo;
}

}  // namespace

std::string IsoTime(std::uint32_t count) { return IsoTime(logger::DeviceTimeFields(count)); }

std::string IsoTime(const port::LocalDateTime& t) {
  // By hand rather than by printf: an export writes one on every row.
  std::string text = "0000-00-00T00:00:00";
  // `digits` digits of `value`, the last one before `end`.
  const auto put = [&text](std::size_t end, int value, std::size_t digits) {
    for (std::size_t i = 1; i <= digits; ++i, value /= 10)
      text[end - i] = static_cast<char>('0' + value % 10);
  };
  put(4, t.year, 4);
  put(7, t.month, 2);
  put(10, t.day, 2);
  put(13, t.hour, 2);
  put(16, t.minute, 2);
  put(19, t.second, 2);
  return text;
}

std::optional<port::LocalDateTime> ParseIsoTime(std::string_view text) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != kShape.size() && text.size() != kShape.size() - 3) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char shape = kShape[i];
    const bool fits = shape == 'd'   ? text[i] >= '0' && text[i] <= '9'
                      : shape == 'T' ? text[i] == 'T' || text[i] == ' '
                                     : text[i] == shape;
    if (!fits) return std::nullopt;
  }
  const port::LocalDateTime t{
      Number(text, 0, 4),  Number(text, 5, 2),
      Number(text, 8, 2),  Number(text, 11, 2),
      Number(text, 14, 2), text.size() == kShape.size() ? Number(text, 17, 2) : 0};
  if (!Valid(t)) return std::nullopt;
  return t;
}

std::optional<std::uint32_t> FirstCountShownFrom(const port::LocalDateTime& shown) {
  const std::int64_t target = logger::CalendarSeconds(shown);
  if (target <= 0) return 0;
  const auto reaches = [target](std::int64_t count) { return Shown(count) >= target; };
  // A summer count an hour early is shown at the target itself, and no
  // earlier count reaches it (October's first pass).
  const std::int64_t earliest = std::max<std::int64_t>(0, target - kShift);
  if (reaches(earliest)) return static_cast<std::uint32_t>(earliest);
  // Otherwise summer time can only begin in the hour (March), after which
  // every count reaches the target.
  const std::int64_t latest = std::min(target, kLargest);
  const std::int64_t first = FirstHolding(earliest + 1, latest, reaches);
  if (first > latest) return std::nullopt;
  return static_cast<std::uint32_t>(first);
}

std::optional<std::uint32_t> LastCountShownUpTo(const port::LocalDateTime& shown) {
  const std::int64_t target = logger::CalendarSeconds(shown);
  if (target < 0) return std::nullopt;
  const auto stays = [target](std::int64_t count) { return Shown(count) <= target; };
  // A standard time count is shown at itself (October's second pass).
  const std::int64_t latest = std::min(target, kLargest);
  if (stays(latest)) return static_cast<std::uint32_t>(latest);
  // The target's own count is summer time: the counts that stay at or
  // before it are those of standard time before summer began (March) and
  // the summer count an hour early, all below the ones that do not.
  const std::int64_t earliest = std::max<std::int64_t>(0, target - kShift);
  const std::int64_t last =
      FirstHolding(earliest, latest, [&](std::int64_t c) { return !stays(c); }) - 1;
  if (last < earliest) return std::nullopt;
  return static_cast<std::uint32_t>(last);
}

std::optional<archive::TimeRange> CountsShownBetween(const std::optional<port::LocalDateTime>& from,
                                                     const std::optional<port::LocalDateTime>& to) {
  archive::TimeRange range;
  if (from) {
    range.from = FirstCountShownFrom(*from);
    if (!range.from) return std::nullopt;
  }
  if (to) {
    range.to = LastCountShownUpTo(*to);
    if (!range.to) return std::nullopt;
  }
  if (range.from && range.to && *range.from > *range.to) return std::nullopt;
  return range;
}

}  // namespace exports
