// The 26-byte logger configuration as last received or sent.
#pragma once

#include <array>
#include <cstdint>

namespace logger {

struct TLoggerConfigImage {
  std::array<std::uint8_t, 26> Bytes{};
};

}  // namespace logger
