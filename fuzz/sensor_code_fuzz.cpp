// The "1S" reply: a one-wire sensor's code or the end of the search.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "bus/sensor_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (bus::IsSensorCode(std::span(data, size))) {
    if (size < bus::kSensorCodeLength) std::abort();
    if (bus::SerialFragment(text).size() != bus::kSerialFragmentLength) std::abort();
  }
  bus::FamilyOf(text);
  bus::SerialFragment(text);
  return 0;
}
