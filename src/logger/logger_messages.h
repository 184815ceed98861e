// Messages of the logger area that the operator sees, beside the system's
// fixed texts in app/form.h.
#pragma once

#include <cstdint>
#include <string>

namespace logger::msg {

// "Set Date / Time" when the PC's date has no count: the range runs from
// count 0 to the largest count, 4294967295 (2136-02-06 06:28:15 in the
// logger's calendar).
inline constexpr const char* kClockOutsideCount =
    "The PC clock reads a date the logger cannot hold (2000-01-01 to 2136-02-06)";

// "OFFS 70000 is out of range 0 to 65535".
inline std::string OutOfRange(const std::string& field, std::int64_t value, std::int64_t min,
                              std::int64_t max) {
  return field + " " + std::to_string(value) + " is out of range " + std::to_string(min) + " to " +
         std::to_string(max);
}

}  // namespace logger::msg
