// Small series for the quality checks' tests: a moisture channel made of
// stretches of a level, each with or without a daily wave, a record every
// 10 minutes; and the places of the samples a check flagged.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "quality/channel_series.h"
#include "quality/series_checks.h"

namespace quality_test {

inline constexpr std::int64_t kStepMs = 600'000;
inline constexpr int kDay = 144;  // records

struct Stretch {
  int count;
  double level;      // %
  double wave = 0.5;  // the amplitude of a daily wave on it (%), as soil moisture has
  double trend = 0;   // % a record
};

inline quality::ChannelSeries Moisture(const std::vector<Stretch>& stretches) {
  quality::ChannelSeries channel{.quantity = quality::Quantity::moisture};
  for (const Stretch& stretch : stretches)
    for (int i = 0; i < stretch.count; ++i) {
      const auto n = static_cast<int>(channel.samples.size());
      const double wave = stretch.wave * std::sin(2 * std::numbers::pi * n / kDay);
      channel.samples.push_back({n * kStepMs, stretch.level + stretch.trend * i + wave});
    }
  return channel;
}

// The places of channel `c`'s samples that carry `flag`.
inline std::vector<std::size_t> Flagged(const std::vector<quality::ChannelSeries>& channels,
                                        quality::Flag flag, std::size_t c = 0) {
  const auto flags = quality::CheckChannels(channels);
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < flags[c].flags.size(); ++i)
    if (quality::Has(flags[c].flags[i], flag)) places.push_back(i);
  return places;
}

inline std::vector<std::size_t> Places(std::size_t from, std::size_t count) {
  std::vector<std::size_t> places;
  for (std::size_t i = from; i < from + count; ++i) places.push_back(i);
  return places;
}

// A case's name as gtest takes it: its words joined by '_'.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
  std::string name;
  for (const char ch : param.param.name)
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
}

}  // namespace quality_test
