// The stored form of a record's value words: two bytes a word, big-endian
// (high byte first), in channel order, as the logger's flash holds them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace archive {

void EncodeWords(std::span<const std::uint16_t> words, std::vector<std::uint8_t>& bytes);

// Gives false for an odd number of bytes, which no record has.
bool DecodeWords(std::span<const std::uint8_t> bytes, std::vector<std::uint16_t>& words);

}  // namespace archive
