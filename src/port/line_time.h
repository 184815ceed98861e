// The time bytes take on the serial line: 10 bits a byte (start bit, 8 data
// bits, stop bit), in whole microseconds, rounded down. Taken for a whole
// count at once, so that rounding does not add up over a long reply.
#pragma once

#include <cstddef>
#include <cstdint>

namespace port {

constexpr std::int64_t LineTimeUs(std::size_t bytes, std::uint32_t baud) {
  return static_cast<std::int64_t>(bytes) * 10'000'000 / baud;
}

}  // namespace port
