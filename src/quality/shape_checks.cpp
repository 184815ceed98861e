#include "quality/shape_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quality {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// a / b, infinite where b is 0 (as the hub's implementation divides).
double Ratio(double a, double b) {
  if (b != 0) return a / b;
  return a == 0 ? std::numeric_limits<double>::quiet_NaN() : std::copysign(kInfinity, a);
}

bool Within(double value, double centre, double range) { return std::abs(value - centre) <= range; }

// var/mean of a window; 0 for a window of zeros.
double Variation(const Spread& spread) {
  const double variance = spread.Variance();
  if (variance == 0) return 0;
  const double mean = spread.Mean();
  return mean > 0 ? variance / mean : kInfinity;
}

bool IsPeak(double before, double at, double after) {
  return (before < at && at > after) || (before > at && at < after);
}

void Mark(const MoistureTrace& trace, std::size_t k, Flag flag, std::span<Flags> flags) {
  flags[trace.SampleOf(k)] |= BitOf(flag);
}

// The neighbours k − 1 and k + 1 are in k's stretch.
bool Inner(const MoistureTrace& trace, std::size_t k) {
  return k > trace.StretchBegin(k) && k + 1 < trace.StretchEnd(k);
}

bool IsSpike(const MoistureTrace& trace, std::size_t k, const CheckParameters& p) {
  if (!Inner(trace, k)) return false;
  const double before = trace.Theta(k - 1);
  const double at = trace.Theta(k);
  const double after = trace.Theta(k + 1);
  // θ(t)/θ(t−1) within 1 ± spike_ratio, without the division (most values fail here).
  if (std::abs(at - before) <= p.spike_ratio * std::abs(before)) return false;
  const double curvature_ratio = std::abs(Ratio(trace.Curvature(k - 1), trace.Curvature(k + 1)));
  if (!(std::abs(curvature_ratio - 1) < p.spike_curvature_range)) return false;
  if (!IsPeak(before, at, after)) return false;
  const Window window = trace.Around(k, p.spike_window_ms, p.spike_window_ms);
  if (!window.whole) return false;
  // The window's noise without the value at t.
  return Variation(trace.SpreadOf(window).Without(at)) < p.spike_noise_max;
}

// +1 a break up, −1 a break down, 0 none.
int BreakAt(const MoistureTrace& trace, std::size_t k, const CheckParameters& p) {
  if (k == trace.StretchBegin(k)) return 0;
  const double at = trace.Theta(k);
  const double step = at - trace.Theta(k - 1);
  if (at == 0) return std::abs(step) > p.break_to_zero_percent ? -1 : 0;
  if (!(std::abs(step) > p.break_relative * std::abs(at)) || !(std::abs(step) > p.break_absolute_percent))
    return 0;
  const double curvature = trace.Curvature(k);
  if (k + 2 >= trace.StretchEnd(k) || curvature == 0) return 0;
  const Window window = trace.Around(k, p.break_window_ms, p.break_window_ms);
  if (window.Size() < p.break_window_values) return 0;
  double slopes = 0;
  for (std::size_t j = window.begin; j < window.end; ++j) slopes += trace.Slope(j);
  const double mean_slope = slopes / static_cast<double>(window.Size());
  const double slope = trace.Slope(k);
  if (!(std::abs(slope) > p.break_slope_factor * std::abs(mean_slope))) return 0;
  if (!Within(std::abs(trace.Curvature(k - 1) / curvature), 1, p.break_curvature_range)) return 0;
  if (!(std::abs(Ratio(curvature, trace.Curvature(k + 2))) > p.break_curvature_drop)) return 0;
  return slope > 0 ? 1 : slope < 0 ? -1 : 0;
}

}  // namespace

void FlagSpikes(const MoistureTrace& trace, const CheckParameters& parameters,
                std::span<Flags> flags) {
  for (std::size_t k = 0; k < trace.Size(); ++k)
    if (IsSpike(trace, k, parameters)) Mark(trace, k, Flag::spike, flags);
}

void FlagBreaks(const MoistureTrace& trace, const CheckParameters& parameters,
                std::span<Flags> flags) {
  for (std::size_t k = 0; k < trace.Size(); ++k) {
    const int direction = BreakAt(trace, k, parameters);
    if (direction != 0) Mark(trace, k, direction > 0 ? Flag::break_up : Flag::break_down, flags);
  }
}

void FlagConstantLow(const MoistureTrace& trace, const CheckParameters& parameters,
                     std::span<Flags> flags) {
  const auto is_break = [&](std::size_t k) { return Has(flags[trace.SampleOf(k)], Flag::break_down); };
  std::size_t k = 0;
  while (k < trace.Size() && !is_break(k)) ++k;
  if (k == trace.Size()) return;
  const std::int64_t window_ms = parameters.constant_window_ms;
  const std::vector<std::size_t> ends = trace.EndsAfter(window_ms);
  const auto low = [&](std::size_t j) {
    return Variation(trace.SpreadOf(j, ends[j])) < parameters.constant_variation_max;
  };
  while (k < trace.Size()) {
    if (!is_break(k) || !low(k)) {
      ++k;
      continue;
    }
    const std::size_t end = trace.StretchEnd(k);
    std::size_t last_low = k;
    while (last_low + 1 < end && low(last_low + 1)) ++last_low;
    const std::int64_t until = trace.Time(last_low) + window_ms;
    for (; k < end && trace.Time(k) <= until; ++k) Mark(trace, k, Flag::constant_low, flags);
  }
}

void FlagPlateaus(const MoistureTrace& trace, const CheckParameters& parameters,
                  std::span<Flags> flags) {
  const CheckParameters& p = parameters;
  const double highest = trace.HighestAtMost(p.moisture_m3m3.high * 100);
  const std::vector<std::size_t> ends = trace.EndsAfter(p.plateau_window_ms);
  const auto flat = [&](std::size_t k) {
    return trace.Reaches(k, p.plateau_window_ms) &&
           trace.SpreadOf(k, ends[k]).VarianceAtMost(p.plateau_variance_max);
  };
  std::size_t k = 0;
  while (k < trace.Size()) {
    if (!flat(k)) {
      ++k;
      continue;
    }
    const std::size_t first = k;
    while (k + 1 < trace.StretchEnd(first) && flat(k + 1)) ++k;
    const std::size_t last = k++;
    const Window plateau{first, ends[last], true};
    // The level first: it is the one most flat runs of a dry spell fail, and the cheapest.
    if (!(trace.SpreadOf(plateau).Mean() > p.plateau_level * highest)) continue;
    const Window rising = trace.Around(first, p.plateau_rise_within_ms, p.plateau_rise_within_ms);
    const Window falling = trace.Around(last, 0, p.plateau_fall_within_ms);
    double rise = -kInfinity;
    for (std::size_t j = rising.begin; j < rising.end; ++j) rise = std::max(rise, trace.Slope(j));
    double fall = kInfinity;
    for (std::size_t j = falling.begin; j < falling.end; ++j) fall = std::min(fall, trace.Slope(j));
    if (rise >= p.plateau_rise_min && fall < 0)
      for (std::size_t j = plateau.begin; j < plateau.end; ++j) Mark(trace, j, Flag::plateau, flags);
  }
}

}  // namespace quality
