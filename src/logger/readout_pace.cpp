#include "logger/readout_pace.h"

#include <charconv>

namespace logger {
namespace {

// One decimal, "." as the decimal point whatever the locale.
std::string OneDecimal(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

// Whole seconds as the operator reads a duration: "45 s", "4 min 10 s",
// "2 h 5 min".
std::string DurationText(std::int64_t seconds) {
  if (seconds < 60) return std::to_string(seconds) + " s";
  if (seconds < 3600)
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  return std::to_string(seconds / 3600) + " h " + std::to_string(seconds % 3600 / 60) + " min";
}

}  // namespace

std::string ReadoutPaceText(std::size_t blocks_done, std::size_t blocks_expected,
                            std::int64_t elapsed_us) {
  if (blocks_done == 0 || elapsed_us <= 0) return "";
  const double per_second =
      static_cast<double>(blocks_done) * 1e6 / static_cast<double>(elapsed_us);
  std::string text = OneDecimal(per_second) + " blocks/s";
  if (blocks_done >= blocks_expected) return text;
  // At the pace so far, in whole seconds rounded up (the last second is
  // still to wait); integers, so an exact pace gives an exact time.
  const auto remaining = static_cast<std::int64_t>(blocks_expected - blocks_done);
  const auto done_us = static_cast<std::int64_t>(blocks_done) * 1'000'000;
  const std::int64_t left = (remaining * elapsed_us + done_us - 1) / done_us;
  return text + ", " + DurationText(left) + " left";
}

}  // namespace logger
