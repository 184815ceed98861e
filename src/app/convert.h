// The platform's decimal integer conversion and its error, which ends the
// running handler and is shown in the standard error box.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace app {

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Optional leading blanks, an optional sign, decimal digits, within 32 bits;
// anything else throws "'TEXT' is not a valid integer value".
std::int32_t StrToInt(const std::string& text);

}  // namespace app
