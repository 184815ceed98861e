#include "probe/packed_coefficient.h"

#include <cstdlib>

namespace probe {

std::array<std::uint8_t, 3> PackCoefficient(const PackedCoefficient& coefficient) {
  const std::uint32_t magnitude = static_cast<std::uint32_t>(std::abs(coefficient.mantissa));
  std::uint32_t top = static_cast<std::uint32_t>(coefficient.exponent - kExponentMin) * 16u;
  if (coefficient.mantissa < 0) top += 128u;
  return {static_cast<std::uint8_t>(((magnitude >> 16) & 0x0Fu) | top),
          static_cast<std::uint8_t>(magnitude >> 8), static_cast<std::uint8_t>(magnitude)};
}

PackedCoefficient UnpackCoefficient(std::span<const std::uint8_t, 3> bytes) {
  const std::int32_t magnitude = ((bytes[0] & 0x0F) << 16) | (bytes[1] << 8) | bytes[2];
  PackedCoefficient out;
  out.exponent = ((bytes[0] >> 4) & 7) + kExponentMin;
  out.mantissa = (bytes[0] & 0x80) != 0 ? -magnitude : magnitude;
  return out;
}

}  // namespace probe
