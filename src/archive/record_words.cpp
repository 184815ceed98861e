#include "archive/record_words.h"

namespace archive {

void EncodeWords(std::span<const std::uint16_t> words, std::vector<std::uint8_t>& bytes) {
  bytes.resize(2 * words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(words[i]);
  }
}

bool DecodeWords(std::span<const std::uint8_t> bytes, std::vector<std::uint16_t>& words) {
  if (bytes.size() % 2 != 0) return false;
  words.resize(bytes.size() / 2);
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  }
  return true;
}

}  // namespace archive
