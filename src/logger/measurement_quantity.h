// What the measurement file knows of each recorded quantity: the head of
// its columns, its unit where one is known, and the rule that turns a value
// word into its field (valid words, offset and scale, decimals, error
// codes). One row per quantity and display mode; the file writer and any
// reader or exporter of the file take heads and units from here.
#pragma once

#include <cstdint>
#include <string_view>

namespace logger {

enum class DisplayMode { moisture, permittivity };

enum class Conversion {
  bare_word,  // the word in decimal, unscaled
  scaled,     // (word - offset) * scale
  moisture,   // the moisture curve over the scaled word (the permittivity)
};

struct QuantityRule {
  int quantity;           // 1 to 9
  std::string_view head;  // "M", "T", ..., "6C": columns are head + channel 1 to 8
  std::string_view unit;  // UTF-8, "" where none is known
  std::uint16_t lowest;   // words outside lowest..highest are error fields
  std::uint16_t highest;
  int offset;
  double scale;
  Conversion conversion;
  int decimals;  // of a converted value
  // The first `numbered_errors` words above `highest` give the numbered
  // codes "ERR000", "ERR001", ...; every other invalid word gives `error`.
  int numbered_errors;
  std::string_view error;
};

// The rule of quantity 1 to 9 in `mode` (only quantity 1 depends on it);
// nullptr for any other quantity.
const QuantityRule* FindQuantityRule(int quantity, DisplayMode mode);

}  // namespace logger
