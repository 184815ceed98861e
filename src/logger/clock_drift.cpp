#include "logger/clock_drift.h"

#include <algorithm>
#include <cstdlib>

namespace logger {
namespace {

// "2 d 1 h 0 min 5 s": every unit from the largest one that is not zero.
std::string DurationText(std::int64_t seconds) {
  struct Unit {
    std::int64_t seconds;
    const char* name;
  };
  static constexpr Unit kUnits[] = {{86400, "d"}, {3600, "h"}, {60, "min"}};
  std::string text;
  for (const Unit& unit : kUnits) {
    const std::int64_t count = seconds / unit.seconds;
    seconds %= unit.seconds;
    if (count > 0 || !text.empty()) text += std::to_string(count) + " " + unit.name + " ";
  }
  return text + std::to_string(seconds) + " s";
}

// `seconds` to the nearest multiple of `unit`, halves away from zero.
std::int64_t Rounded(std::int64_t seconds, std::int64_t unit) {
  return (seconds + unit / 2) / unit;
}

}  // namespace

std::optional<std::int64_t> ClockDrift(SecondsSince2000 logger_count,
                                       const port::LocalDateTime& pc) {
  const auto pc_count = LocalTimeToDevice(pc);
  if (!pc_count) return std::nullopt;
  return std::int64_t{logger_count} - std::int64_t{*pc_count};
}

std::string ClockDriftText(std::int64_t drift_s) {
  // A read takes its reply a little after the logger sent it: a second
  // either way is on time.
  if (std::llabs(drift_s) <= 1) return "logger on time with the PC";
  return "logger " + DurationText(std::llabs(drift_s)) +
         (drift_s < 0 ? " behind the PC" : " ahead of the PC");
}

std::string ShortDriftText(std::int64_t drift_s) {
  if (drift_s == 0) return "0 s";
  const std::string sign = drift_s < 0 ? "-" : "+";
  const std::int64_t size = std::llabs(drift_s);
  if (size < 60) return sign + std::to_string(size) + " s";
  if (size < 3600)
    return sign + std::to_string(size / 60) + " min " + std::to_string(size % 60) + " s";
  // Rounded first, so that 23 h 59 min 45 s shows as the day it nearly is.
  const std::int64_t minutes = Rounded(size, 60);
  if (minutes < 24 * 60)
    return sign + std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
  return sign + std::to_string(std::max<std::int64_t>(1, Rounded(size, 86400))) + " d";
}

}  // namespace logger
