// A line that hands every byte written straight back, as an adapter that
// hears its own sending does; no device answers.
#pragma once

#include <cstdint>
#include <span>

#include "port/memory_port.h"

namespace testing_support {

class EchoLine final : public port::LineEndpoint {
 public:
  void OnHostBytes(std::span<const std::uint8_t> bytes, std::int64_t arrival_us,
                   port::MemoryLine& line) override {
    const auto n = static_cast<std::int64_t>(bytes.size());
    line.SendToHost(bytes, arrival_us - n * line.ByteUs());
  }
};

}  // namespace testing_support
