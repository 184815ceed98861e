// Text viewed as the bytes it is made of: frames and replies travel as
// characters, and the decoders take bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace port {

inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace port
