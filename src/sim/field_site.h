// The field site that the demo logger measures: what its channels read at
// a given time, the same on every run for the same seed.
//
// Channel b + 1 of a soil quantity sits at depth kChannelDepthCm[b].
// - Moisture (quantity 1) lies between 8 and 45 % as the measurement file
//   converts it; it dries slowly and rises after rain, later and less the
//   deeper the channel. Now and then a channel reads ERR003.
// - Temperature (quantity 2) follows a daily cycle, damped and delayed with
//   depth, around a seasonal mean. Now and then a channel reads ERR00.
// - Conductivity (quantity 3) follows the moisture at its depth.
// - Auxiliary temperature (quantity 4) is the air's, with a wider cycle;
//   auxiliary pressure (quantity 5) the air pressure, drifting with the
//   weather and falling before rain.
// - Quantities 6 to 9, which have no conversion, read 0.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "logger/flash_block.h"

namespace sim {

inline constexpr std::array<double, 8> kChannelDepthCm = {5, 10, 20, 30, 50, 70, 100, 150};

// The moisture words that the measurement file converts to 8 % and to
// 45 %: the smallest and the largest word whose moisture lies in between.
inline constexpr std::uint16_t kDriestMoistureWord = 502;
inline constexpr std::uint16_t kWettestMoistureWord = 3267;

inline constexpr std::uint16_t kMoistureErrorWord = 20003;  // ERR003
inline constexpr std::uint16_t kTemperatureErrorWord = 0;   // ERR00

struct FieldSite {
  std::uint32_t seed = 12345;

  // The value words of a record taken at `time` (seconds since 2000, the
  // logger's standard time): one per set bit of `masks`, quantity 1 first.
  std::vector<std::uint16_t> Values(const logger::TChannelMasks& masks, std::uint32_t time) const;
};

}  // namespace sim
