// A probe coefficient as the record carries it: three bytes b0 b1 b2 with
// the mantissa's sign in bit 7 of b0, the exponent + 9 in bits 6 to 4, and
// the mantissa's 20-bit magnitude in the low half of b0, b1 and b2.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace probe {

inline constexpr std::int32_t kMantissaLimit = 1048575;  // 20 bits
inline constexpr std::int32_t kExponentMin = -9;
inline constexpr std::int32_t kExponentMax = -2;

struct PackedCoefficient {
  std::int32_t mantissa = 0;
  std::int32_t exponent = kExponentMin;
  friend bool operator==(const PackedCoefficient&, const PackedCoefficient&) = default;
};

// The three bytes of a coefficient whose mantissa and exponent lie in their
// ranges (the callers check them; outside them the bits would overlap).
std::array<std::uint8_t, 3> PackCoefficient(const PackedCoefficient& coefficient);

// Any three bytes give a coefficient in range; a sign bit over a zero
// magnitude gives the mantissa 0.
PackedCoefficient UnpackCoefficient(std::span<const std::uint8_t, 3> bytes);

}  // namespace probe
