// The parameters of every quality check, in one place (docs/quality.md
// gives their sources). Moisture limits are in m³/m³ where the checks hold
// a value against a plausible range; the checks of the series' shape work
// on the logger's moisture values in %, the unit their thresholds are
// published in by the hub's implementation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quality {

struct RangeLimits {
  double low;
  double high;
};

inline constexpr std::int64_t kHourMs = 3'600'000;

struct CheckParameters {
  // range_low, range_high: a value outside [low, high] (the limits are good).
  RangeLimits moisture_m3m3{0.0, 0.6};
  RangeLimits temperature_celsius{-60.0, 60.0};
  // frozen: the soil temperature at the same depth below this.
  double frozen_below_celsius = 0.0;

  // The shape checks take the values of a stretch: consecutive values with
  // no gap longer than this between them (error codes and records out of
  // time order are left out of it).
  std::int64_t stretch_gap_ms = kHourMs;

  // spike: θ(t)/θ(t−1) outside 1 ± spike_ratio; |θ''(t−1)/θ''(t+1)| within
  // 1 ± spike_curvature_range (open); var/mean of the values within
  // spike_window_ms either side (t left out) below spike_noise_max; t a peak.
  double spike_ratio = 0.15;
  double spike_curvature_range = 0.2;
  double spike_noise_max = 1.0;
  std::int64_t spike_window_ms = 12 * kHourMs;

  // break_down, break_up: |Δθ/θ(t)| above break_relative and |Δθ| above
  // break_absolute_percent; |θ'(t)| above break_slope_factor times the mean
  // θ' within break_window_ms either side (of at least break_window_values
  // values); |θ''(t−1)/θ''(t)| within 1 ± break_curvature_range;
  // |θ''(t)/θ''(t+2)| above break_curvature_drop. And a fall of more than
  // break_to_zero_percent to 0, as a break down.
  double break_relative = 0.1;
  double break_absolute_percent = 1.0;
  double break_slope_factor = 10.0;
  std::int64_t break_window_ms = 12 * kHourMs;
  std::size_t break_window_values = 5;
  double break_curvature_range = 0.05;
  double break_curvature_drop = 10.0;
  double break_to_zero_percent = 5.0;

  // constant_low: from a break down on, while var/mean of the values in
  // [t, t + constant_window_ms] stays below constant_variation_max, and
  // constant_window_ms after the last such value.
  double constant_variation_max = 0.001;
  std::int64_t constant_window_ms = 12 * kHourMs;

  // plateau: a stretch of values whose every window [t, t + plateau_window_ms]
  // varies by at most plateau_variance_max (%²), with a rise of θ' of at
  // least plateau_rise_min within plateau_rise_within_ms of its start, a
  // fall (θ' below 0) within plateau_fall_within_ms after its last window's
  // start, and a mean above plateau_level times the channel's highest value
  // in its plausible range.
  double plateau_variance_max = 0.05;
  std::int64_t plateau_window_ms = 12 * kHourMs;
  double plateau_rise_min = 0.25;
  std::int64_t plateau_rise_within_ms = 12 * kHourMs;
  std::int64_t plateau_fall_within_ms = 24 * kHourMs;
  double plateau_level = 0.95;
};

inline constexpr CheckParameters kCheckParameters{};

}  // namespace quality
