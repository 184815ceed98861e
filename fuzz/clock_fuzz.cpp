// The "DT" reply: the logger's clock in eight hex digits, and the texts of
// any count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "logger/clock.h"
#include "port/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto count = logger::ClockFromWire(std::span(data, size));
  if (count) {
    const std::string wire = logger::ClockToWire(*count);
    if (wire.size() != logger::kClockWireLength) std::abort();
    const auto back = logger::ClockFromWire(port::AsBytes(wire));
    if (back != count) std::abort();
  }
  // Every count has a text, whatever it came from.
  logger::SecondsToDateText(count.value_or(0));
  if (size >= 4) {
    const std::uint32_t any = std::uint32_t{data[0]} << 24 | std::uint32_t{data[1]} << 16 |
                              std::uint32_t{data[2]} << 8 | data[3];
    logger::DeviceTimeToText(any);
    logger::IsSummerTime(any);
  }
  return 0;
}
