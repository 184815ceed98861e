// Values every back end stores alike: a series' nine masks (9 bytes,
// quantity 1 first) and the sync log's times (Unix time in milliseconds).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/archive.h"

namespace archive {

// The number of value words of each record of a series.
std::size_t ChannelCount(const ChannelMasks& masks);

// The masks from their stored bytes (missing ones are 0).
ChannelMasks MasksOf(std::span<const std::uint8_t> stored);

std::int64_t Milliseconds(std::chrono::system_clock::time_point time);
std::chrono::system_clock::time_point TimePoint(std::int64_t milliseconds);

}  // namespace archive
