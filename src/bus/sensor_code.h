// A one-wire sensor's code as the "1S" reply carries it: 16 characters,
// the family in the first two, a serial fragment in characters 3 to 8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace bus {

inline constexpr std::size_t kSensorCodeLength = 16;
inline constexpr std::size_t kSerialFragmentLength = 6;

enum class SensorFamily { temperature, pressure, other };  // "28", "55", any other

// False when the search ends: fewer than 16 bytes, or a code beginning with
// "F" (erased) or "0".
bool IsSensorCode(std::span<const std::uint8_t> reply);

SensorFamily FamilyOf(std::string_view code);
// Characters 3 to 8, the part the assignment lists offer.
std::string_view SerialFragment(std::string_view code);

}  // namespace bus
