/*
 * Reads decimal text into a 32-bit integer in one pass and throws EConvertError, quoting the text,
 * when it does not fit the format or range.
 */
#include "app/convert.h"

#include <limits>

#include "link/latin1_text.h"

namespace app {

std::int32_t StrToInt(const std::string& text) {
  auto fail = [&]() -> std::int32_t {
    throw EConvertError("'" + devlink::Latin1ToUtf8(text) + "' is not a valid integer value");
  };
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return fail();
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return fail();
    value = value * 10 + (text[i] - '0');
    // One above the maximum passes here so that -2147483648 can be read; without the minus it is
    // refused after the loop. Checking at each digit also keeps the 64-bit value from overflowing.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return fail();
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return fail();
  return static_cast<std::int32_t>(value);
}

}  // namespace app
