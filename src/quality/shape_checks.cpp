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
  flags[trace.Points()[k].sample] |= BitOf(flag);
}

// The neighbours k − 1 and k + 1 are in k's stretch.
bool Inner(const TracePoint& point, std::size_t k) {
  return k > point.stretch_begin && k + 1 < point.stretch_end;
}

bool IsSpike(const MoistureTrace& trace, std::size_t k, const CheckParameters& p) {
  const auto& points = trace.Points();
  const TracePoint& at = points[k];
  if (!Inner(at, k)) return false;
  const TracePoint& before = points[k - 1];
  const TracePoint& after = points[k + 1];
  if (Within(Ratio(at.theta, before.theta), 1, p.spike_ratio)) return false;
  const double curvature_ratio = std::abs(Ratio(before.curvature, after.curvature));
  if (!(std::abs(curvature_ratio - 1) < p.spike_curvature_range)) return false;
  if (!IsPeak(before.theta, at.theta, after.theta)) return false;
  const Window window = trace.Around(k, p.spike_window_ms, p.spike_window_ms);
  if (!window.whole) return false;
  // The window's noise without the value at t.
  return Variation(trace.SpreadOf(window).Without(at.theta)) < p.spike_noise_max;
}

// +1 a break up, −1 a break down, 0 none.
int BreakAt(const MoistureTrace& trace, std::size_t k, const CheckParameters& p) {
  const auto& points = trace.Points();
  const TracePoint& at = points[k];
  if (k == at.stretch_begin) return 0;
  const double step = at.theta - points[k - 1].theta;
  if (at.theta == 0) return std::abs(step) > p.break_to_zero_percent ? -1 : 0;
  if (!(std::abs(step / at.theta) > p.break_relative) || !(std::abs(step) > p.break_absolute_percent))
    return 0;
  if (k + 2 >= at.stretch_end || at.curvature == 0) return 0;
  const Window window = trace.Around(k, p.break_window_ms, p.break_window_ms);
  if (window.Size() < p.break_window_values) return 0;
  const double mean_slope = trace.SlopeSum(window) / static_cast<double>(window.Size());
  if (!(std::abs(at.slope) > p.break_slope_factor * std::abs(mean_slope))) return 0;
  if (!Within(std::abs(points[k - 1].curvature / at.curvature), 1, p.break_curvature_range)) return 0;
  if (!(std::abs(Ratio(at.curvature, points[k + 2].curvature)) > p.break_curvature_drop)) return 0;
  return at.slope > 0 ? 1 : at.slope < 0 ? -1 : 0;
}

// The variation of the window from k on.
double VariationFrom(const MoistureTrace& trace, std::size_t k, std::int64_t window_ms) {
  return Variation(trace.SpreadOf(trace.Around(k, 0, window_ms)));
}

}  // namespace

void FlagSpikes(const MoistureTrace& trace, const CheckParameters& parameters,
                std::span<Flags> flags) {
  for (std::size_t k = 0; k < trace.Points().size(); ++k)
    if (IsSpike(trace, k, parameters)) Mark(trace, k, Flag::spike, flags);
}

void FlagBreaks(const MoistureTrace& trace, const CheckParameters& parameters,
                std::span<Flags> flags) {
  for (std::size_t k = 0; k < trace.Points().size(); ++k) {
    const int direction = BreakAt(trace, k, parameters);
    if (direction != 0) Mark(trace, k, direction > 0 ? Flag::break_up : Flag::break_down, flags);
  }
}

void FlagConstantLow(const MoistureTrace& trace, const CheckParameters& parameters,
                     std::span<Flags> flags) {
  const auto& points = trace.Points();
  const std::int64_t window_ms = parameters.constant_window_ms;
  const auto low = [&](std::size_t k) {
    return VariationFrom(trace, k, window_ms) < parameters.constant_variation_max;
  };
  std::size_t k = 0;
  while (k < points.size()) {
    if (!Has(flags[points[k].sample], Flag::break_down) || !low(k)) {
      ++k;
      continue;
    }
    const std::size_t end = points[k].stretch_end;
    std::size_t last_low = k;
    while (last_low + 1 < end && low(last_low + 1)) ++last_low;
    const std::int64_t until = points[last_low].utc_ms + window_ms;
    for (; k < end && points[k].utc_ms <= until; ++k) Mark(trace, k, Flag::constant_low, flags);
  }
}

void FlagPlateaus(const MoistureTrace& trace, const CheckParameters& parameters,
                  std::span<Flags> flags) {
  const auto& points = trace.Points();
  const CheckParameters& p = parameters;
  double highest = -kInfinity;
  for (const TracePoint& point : points)
    if (point.theta / 100 <= p.moisture_m3m3.high) highest = std::max(highest, point.theta);
  const auto flat = [&](std::size_t k) {
    const Window window = trace.Around(k, 0, p.plateau_window_ms);
    return window.whole && trace.SpreadOf(window).Variance() <= p.plateau_variance_max;
  };
  std::size_t k = 0;
  while (k < points.size()) {
    if (!flat(k)) {
      ++k;
      continue;
    }
    const std::size_t first = k;
    while (k + 1 < points[first].stretch_end && flat(k + 1)) ++k;
    const std::size_t last = k++;
    const Window plateau{first, trace.Around(last, 0, p.plateau_window_ms).end, true};
    const Window rising = trace.Around(first, p.plateau_rise_within_ms, p.plateau_rise_within_ms);
    const Window falling = trace.Around(last, 0, p.plateau_fall_within_ms);
    double rise = -kInfinity;
    for (std::size_t j = rising.begin; j < rising.end; ++j) rise = std::max(rise, points[j].slope);
    double fall = kInfinity;
    for (std::size_t j = falling.begin; j < falling.end; ++j) fall = std::min(fall, points[j].slope);
    if (rise >= p.plateau_rise_min && fall < 0 && trace.SpreadOf(plateau).Mean() > p.plateau_level * highest)
      for (std::size_t j = plateau.begin; j < plateau.end; ++j) Mark(trace, j, Flag::plateau, flags);
  }
}

}  // namespace quality
