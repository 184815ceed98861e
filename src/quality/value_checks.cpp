#include "quality/value_checks.h"

#include <algorithm>
#include <limits>

namespace quality {

std::vector<bool> TimesIncreasing(const ChannelSeries& channel) {
  std::vector<bool> increasing(channel.samples.size());
  std::int64_t latest = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = 0; i < channel.samples.size(); ++i) {
    const std::int64_t time = channel.samples[i].utc_ms;
    increasing[i] = i == 0 || time > latest;
    latest = std::max(latest, time);
  }
  return increasing;
}

void FlagErrorsAndTimes(const ChannelSeries& channel, const std::vector<bool>& increasing,
                        std::span<Flags> flags) {
  for (std::size_t i = 0; i < channel.samples.size(); ++i) {
    if (!channel.samples[i].value) flags[i] |= BitOf(Flag::error_code);
    if (!increasing[i]) flags[i] |= BitOf(Flag::time_not_increasing);
  }
}

void FlagRange(const ChannelSeries& channel, const CheckParameters& parameters,
               std::span<Flags> flags) {
  if (channel.quantity == Quantity::other) return;
  const bool moisture = channel.quantity == Quantity::moisture;
  const RangeLimits limits = moisture ? parameters.moisture_m3m3 : parameters.temperature_celsius;
  const double scale = moisture ? 100 : 1;  // moisture in % against limits in m³/m³
  for (std::size_t i = 0; i < channel.samples.size(); ++i) {
    const std::optional<double>& value = channel.samples[i].value;
    if (!value) continue;
    if (*value / scale < limits.low) flags[i] |= BitOf(Flag::range_low);
    if (*value / scale > limits.high) flags[i] |= BitOf(Flag::range_high);
  }
}

void FlagSaturated(const ChannelSeries& channel, std::span<Flags> flags) {
  for (std::size_t i = 0; i < channel.samples.size(); ++i) {
    const std::optional<double>& value = channel.samples[i].value;
    if (value && *value / 100 > *channel.saturation) flags[i] |= BitOf(Flag::saturated);
  }
}

namespace {

// The temperature's sample at a time: by the same place where both
// channels come from the same records (the usual case), else by a search.
class TemperatureAt {
 public:
  explicit TemperatureAt(const ChannelSeries& temperature) : samples_(temperature.samples) {}

  const Sample* At(std::size_t place, std::int64_t utc_ms) {
    if (place < samples_.size() && samples_[place].utc_ms == utc_ms) return &samples_[place];
    if (sorted_.empty()) {
      sorted_.resize(samples_.size());
      for (std::size_t i = 0; i < samples_.size(); ++i) sorted_[i] = i;
      std::stable_sort(sorted_.begin(), sorted_.end(), [&](std::size_t a, std::size_t b) {
        return samples_[a].utc_ms < samples_[b].utc_ms;
      });
    }
    const auto found = std::lower_bound(
        sorted_.begin(), sorted_.end(), utc_ms,
        [&](std::size_t i, std::int64_t t) { return samples_[i].utc_ms < t; });
    if (found == sorted_.end() || samples_[*found].utc_ms != utc_ms) return nullptr;
    return &samples_[*found];
  }

 private:
  const std::vector<Sample>& samples_;
  std::vector<std::size_t> sorted_;
};

}  // namespace

void FlagFrozen(const ChannelSeries& moisture, const ChannelSeries& temperature,
                const CheckParameters& parameters, std::span<Flags> flags) {
  TemperatureAt temperature_at(temperature);
  for (std::size_t i = 0; i < moisture.samples.size(); ++i) {
    const Sample* soil = temperature_at.At(i, moisture.samples[i].utc_ms);
    if (soil && soil->value && *soil->value < parameters.frozen_below_celsius)
      flags[i] |= BitOf(Flag::frozen);
  }
}

}  // namespace quality
