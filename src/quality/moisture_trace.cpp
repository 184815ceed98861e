#include "quality/moisture_trace.h"

#include <algorithm>

namespace quality {

namespace {

std::vector<TracePoint> PointsOf(const ChannelSeries& channel, const std::vector<bool>& increasing,
                                 std::int64_t stretch_gap_ms) {
  std::vector<TracePoint> points;
  points.reserve(channel.samples.size());
  for (std::size_t i = 0; i < channel.samples.size(); ++i) {
    const Sample& sample = channel.samples[i];
    if (!sample.value || !increasing[i]) continue;
    points.push_back({.sample = i, .utc_ms = sample.utc_ms, .theta = *sample.value});
  }
  std::size_t begin = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const bool last = k + 1 == points.size() ||
                      points[k + 1].utc_ms - points[k].utc_ms > stretch_gap_ms;
    if (!last) continue;
    for (std::size_t j = begin; j <= k; ++j) {
      points[j].stretch_begin = begin;
      points[j].stretch_end = k + 1;
      const double before = points[j == begin ? j : j - 1].theta;
      const double after = points[j == k ? j : j + 1].theta;
      points[j].slope = (after - before) / 2;
      points[j].curvature = after - 2 * points[j].theta + before;
    }
    begin = k + 1;
  }
  return points;
}

}  // namespace

MoistureTrace::MoistureTrace(const ChannelSeries& channel, const std::vector<bool>& increasing,
                             std::int64_t stretch_gap_ms)
    : points_(PointsOf(channel, increasing, stretch_gap_ms)) {
  sum_.assign(points_.size() + 1, 0);
  sum_squares_.assign(points_.size() + 1, 0);
  slope_sum_.assign(points_.size() + 1, 0);
  for (std::size_t k = 0; k < points_.size(); ++k) {
    sum_[k + 1] = sum_[k] + points_[k].theta;
    sum_squares_[k + 1] = sum_squares_[k] + points_[k].theta * points_[k].theta;
    slope_sum_[k + 1] = slope_sum_[k] + points_[k].slope;
  }
}

Window MoistureTrace::Around(std::size_t k, std::int64_t before_ms, std::int64_t after_ms) const {
  const TracePoint& point = points_[k];
  const auto first = points_.begin() + static_cast<std::ptrdiff_t>(point.stretch_begin);
  const auto last = points_.begin() + static_cast<std::ptrdiff_t>(point.stretch_end);
  const auto at = points_.begin() + static_cast<std::ptrdiff_t>(k);
  const std::int64_t from = point.utc_ms - before_ms;
  const std::int64_t to = point.utc_ms + after_ms;
  const auto begin = std::lower_bound(first, at, from,
                                      [](const TracePoint& p, std::int64_t t) { return p.utc_ms < t; });
  const auto end = std::upper_bound(at, last, to,
                                    [](std::int64_t t, const TracePoint& p) { return t < p.utc_ms; });
  return {.begin = static_cast<std::size_t>(begin - points_.begin()),
          .end = static_cast<std::size_t>(end - points_.begin()),
          .whole = first->utc_ms <= from && (last - 1)->utc_ms >= to};
}

double Spread::Variance() const {
  if (count < 2) return 0;
  // Rounding can leave a constant window a hair below 0.
  return std::max(0.0, (squares - sum * sum / count) / (count - 1));
}

Spread MoistureTrace::SpreadOf(Window window) const {
  return {static_cast<double>(window.Size()), sum_[window.end] - sum_[window.begin],
          sum_squares_[window.end] - sum_squares_[window.begin]};
}

double MoistureTrace::SlopeSum(Window window) const {
  return slope_sum_[window.end] - slope_sum_[window.begin];
}

}  // namespace quality
