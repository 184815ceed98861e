#include "quality/value_checks.h"

#include <algorithm>
#include <limits>

namespace quality {

void FlagErrorsAndTimes(const ChannelSeries& channel, std::span<Flags> flags) {
  std::int64_t latest = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = 0; i < channel.samples.size(); ++i) {
    const Sample& sample = channel.samples[i];
    if (!sample.value) flags[i] |= BitOf(Flag::error_code);
    if (i > 0 && sample.utc_ms <= latest) flags[i] |= BitOf(Flag::time_not_increasing);
    latest = std::max(latest, sample.utc_ms);
  }
}

void FlagRange(const ChannelSeries& channel, const CheckParameters& parameters,
               std::span<Flags> flags) {
  if (channel.quantity == Quantity::other) return;
  const bool moisture = channel.quantity == Quantity::moisture;
  const RangeLimits limits = moisture ? parameters.moisture_m3m3 : parameters.temperature_celsius;
  // Moisture in % against limits in m³/m³: the limits in % (0.6 × 100 is 60 exactly).
  const double scale = moisture ? 100 : 1;
  const double low = limits.low * scale;
  const double high = limits.high * scale;
  for (std::size_t i = 0; i < channel.samples.size(); ++i) {
    const std::optional<double>& value = channel.samples[i].value;
    if (!value) continue;
    if (*value < low) flags[i] |= BitOf(Flag::range_low);
    if (*value > high) flags[i] |= BitOf(Flag::range_high);
  }
}

void FlagSaturated(const ChannelSeries& channel, std::span<Flags> flags) {
  const double saturation = *channel.saturation * 100;  // in %, as the values
  for (std::size_t i = 0; i < channel.samples.size(); ++i) {
    const std::optional<double>& value = channel.samples[i].value;
    if (value && *value > saturation) flags[i] |= BitOf(Flag::saturated);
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
