#include "logger/measurement_quantity.h"

#include <array>

namespace logger {
namespace {

constexpr std::string_view kDegreesCelsius = "\u00B0C";
constexpr std::uint16_t kAnyWord = 0xFFFF;

// One row per quantity, and quantity 1 once per display mode: row 0 is
// quantity 1 in permittivity mode, row q is quantity q (1 in moisture mode).
// Temperatures count tenths of a kelvin (2732 is 0.0 degrees); the auxiliary
// pressure counts tenths above 10000 and has no lower bound. Quantity 1
// checks its error words before the mode, so its two rows share the range
// and the codes.
constexpr std::array<QuantityRule, 10> kRules{{
    {1, "E", "", 0, 19999, 0, 0.01, Conversion::scaled, 2, 10, "ERR00X"},
    {1, "M", "%", 0, 19999, 0, 0.01, Conversion::moisture, 1, 10, "ERR00X"},
    {2, "T", kDegreesCelsius, 1700, 3800, 2732, 0.1, Conversion::scaled, 1, 0, "ERR00"},
    {3, "S", "", 0, kAnyWord, 0, 1, Conversion::bare_word, 0, 0, ""},
    {4, "AUX_T", kDegreesCelsius, 1700, 3800, 2732, 0.1, Conversion::scaled, 1, 0, "ERR00"},
    {5, "AUX_P", "", 0, 21000, 10000, 0.1, Conversion::scaled, 1, 0, "ERR00"},
    // No conversion is known for quantities 6 to 9.
    {6, "6C", "", 0, kAnyWord, 0, 1, Conversion::bare_word, 0, 0, ""},
    {7, "7C", "", 0, kAnyWord, 0, 1, Conversion::bare_word, 0, 0, ""},
    {8, "8C", "", 0, kAnyWord, 0, 1, Conversion::bare_word, 0, 0, ""},
    {9, "9C", "", 0, kAnyWord, 0, 1, Conversion::bare_word, 0, 0, ""},
}};

}  // namespace

const QuantityRule* FindQuantityRule(int quantity, DisplayMode mode) {
  if (quantity < 1 || quantity > 9) return nullptr;
  if (quantity == 1 && mode == DisplayMode::permittivity) return &kRules[0];
  return &kRules[static_cast<std::size_t>(quantity)];
}

}  // namespace logger
