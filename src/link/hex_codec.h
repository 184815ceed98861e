// Byte values travel as ASCII hex text: two upper-case characters per byte,
// high half first. Received text is checked with the devices' digit rule,
// under which ":" to "@" pass as 3 to 9 and lower case fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace devlink {

// The hex digit rule: d = (c - 48) mod 256, minus 7 when above 9; a result
// above 15 rejects the character.
constexpr std::optional<std::uint8_t> HexDigit(std::uint8_t c) {
  std::uint8_t d = static_cast<std::uint8_t>(c - 48);
  if (d > 9) d = static_cast<std::uint8_t>(d - 7);
  if (d > 15) return std::nullopt;
  return d;
}

constexpr char HexChar(std::uint8_t half) {
  return static_cast<char>(half < 10 ? half + 48 : half + 55);
}

// Appends the two characters of `b` to `out`.
inline void AppendHexByte(std::string& out, std::uint8_t b) {
  out.push_back(HexChar(static_cast<std::uint8_t>(b >> 4)));
  out.push_back(HexChar(static_cast<std::uint8_t>(b & 0x0F)));
}

std::string EncodeHex(std::span<const std::uint8_t> bytes);

// Decodes text.size() / 2 bytes from the character pairs of `text`; nullopt
// when any character of `text` fails the digit rule.
std::optional<std::vector<std::uint8_t>> DecodeHex(std::span<const std::uint8_t> text);
std::optional<std::vector<std::uint8_t>> DecodeHex(std::string_view text);

// The characters as one unsigned number, first character most significant
// (the 8-digit clock values); nullopt on a rejected character.
std::optional<std::uint32_t> DecodeHexNumber(std::span<const std::uint8_t> text);

}  // namespace devlink
