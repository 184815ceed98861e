#include "link/hex_codec.h"

#include "port/bytes.h"

namespace devlink {

std::string EncodeHex(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) AppendHexByte(out, b);
  return out;
}

std::optional<std::vector<std::uint8_t>> DecodeHex(std::span<const std::uint8_t> text) {
  std::vector<std::uint8_t> out(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto d = HexDigit(text[i]);
    if (!d) return std::nullopt;
    if (i / 2 < out.size()) {
      out[i / 2] = static_cast<std::uint8_t>((i % 2 == 0) ? (*d << 4) : (out[i / 2] | *d));
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> DecodeHex(std::string_view text) {
  return DecodeHex(port::AsBytes(text));
}

std::optional<std::uint32_t> DecodeHexNumber(std::span<const std::uint8_t> text) {
  std::uint32_t value = 0;
  for (std::uint8_t c : text) {
    auto d = HexDigit(c);
    if (!d) return std::nullopt;
    value = (value << 4) | *d;
  }
  return value;
}

}  // namespace devlink
