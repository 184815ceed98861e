#include "formats/record_stream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "logger/measurement_export.h"

namespace formats {
namespace {

std::uint8_t CodeNumber(const logger::QuantityRule& rule, std::uint16_t word) {
  const long above = static_cast<long>(word) - rule.highest - 1;
  if (above >= 0 && above < rule.numbered_errors) return static_cast<std::uint8_t>(above);
  return static_cast<std::uint8_t>(rule.numbered_errors);
}

}  // namespace

Cell CellOf(int quantity, std::uint16_t word, logger::DisplayMode mode) {
  Cell cell;
  const std::string text = logger::ValueText(quantity, word, mode);
  cell.size = static_cast<std::uint8_t>(std::min(text.size(), cell.text.size()));
  text.copy(cell.text.data(), cell.size);
  if (logger::IsErrorCode(quantity, word, mode)) {
    cell.kind = CellKind::error;
    cell.code = CodeNumber(*logger::FindQuantityRule(quantity, mode), word);
    cell.value = std::nanf("");
    return cell;
  }
  cell.kind = CellKind::value;
  // The number as the file shows it, so every format holds the same value.
  std::from_chars(text.data(), text.data() + text.size(), cell.value);
  return cell;
}

std::vector<std::string> ErrorCodes(int quantity, logger::DisplayMode mode) {
  const logger::QuantityRule* rule = logger::FindQuantityRule(quantity, mode);
  std::vector<std::string> codes;
  if (rule == nullptr || rule->error.empty()) return codes;
  for (int n = 0; n < rule->numbered_errors; ++n)
    codes.push_back(
        logger::ValueText(quantity, static_cast<std::uint16_t>(rule->highest + 1 + n), mode));
  codes.emplace_back(rule->error);
  return codes;
}

}  // namespace formats
