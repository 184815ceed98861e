// The request envelope: 23 bytes 0xFF, the device address, one or two
// command letters, then the payload. No checksum, no end mark.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace devlink {

class TCommandFrame {
 public:
  TCommandFrame(std::uint8_t address, std::string_view letters, std::string_view payload = {});

  std::span<const std::uint8_t> Bytes() const { return bytes_; }
  std::size_t Size() const { return bytes_.size(); }
  // The envelope without its last `n` bytes (the bootloader entry sends the
  // first 25 bytes of an "L" + letter frame).
  std::span<const std::uint8_t> Prefix(std::size_t length) const {
    return std::span(bytes_).first(length);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace devlink
