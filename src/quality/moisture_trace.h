// A moisture channel as the checks of its shape read it: the values with
// no error code whose time is after all earlier ones, cut into stretches
// at gaps, each value a step of the series (the logger's interval), with
// the first and second derivatives of a Savitzky-Golay filter of three
// values and second order (the central differences; at a stretch's ends the
// end value stands for the missing neighbour), and sums over windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quality/channel_series.h"

namespace quality {

struct TracePoint {
  std::size_t sample = 0;  // its place in the channel's samples
  std::int64_t utc_ms = 0;
  double theta = 0;        // %
  double slope = 0;        // θ' per step
  double curvature = 0;    // θ'' per step²
  std::size_t stretch_begin = 0;  // the trace's points of its stretch: [begin, end)
  std::size_t stretch_end = 0;
};

struct Window {
  std::size_t begin = 0;  // points [begin, end) of the trace
  std::size_t end = 0;
  bool whole = false;     // its stretch covers all of its time
  std::size_t Size() const { return end - begin; }
};

// The count, sum and sum of squares of values.
struct Spread {
  double count = 0;
  double sum = 0;
  double squares = 0;
  double Mean() const { return sum / count; }
  // The sample variance; 0 for fewer than two values.
  double Variance() const;
  Spread Without(double theta) const { return {count - 1, sum - theta, squares - theta * theta}; }
};

class MoistureTrace {
 public:
  // `increasing[i]`: sample i's time is after all earlier ones.
  MoistureTrace(const ChannelSeries& channel, const std::vector<bool>& increasing,
                std::int64_t stretch_gap_ms);

  const std::vector<TracePoint>& Points() const { return points_; }
  // The points of k's stretch within [t_k − before_ms, t_k + after_ms].
  Window Around(std::size_t k, std::int64_t before_ms, std::int64_t after_ms) const;
  Spread SpreadOf(Window window) const;
  double SlopeSum(Window window) const;

 private:
  std::vector<TracePoint> points_;
  // Prefix sums of θ, θ² and θ' over the points.
  std::vector<double> sum_, sum_squares_, slope_sum_;
};

}  // namespace quality
