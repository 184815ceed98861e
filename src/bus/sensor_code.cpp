#include "bus/sensor_code.h"

#include <algorithm>

namespace bus {

bool IsSensorCode(std::span<const std::uint8_t> reply) {
  return reply.size() >= kSensorCodeLength && reply[0] != 'F' && reply[0] != '0';
}

SensorFamily FamilyOf(std::string_view code) {
  if (code.starts_with("28")) return SensorFamily::temperature;
  if (code.starts_with("55")) return SensorFamily::pressure;
  return SensorFamily::other;
}

std::string_view SerialFragment(std::string_view code) {
  return code.substr(std::min<std::size_t>(2, code.size()), kSerialFragmentLength);
}

}  // namespace bus
