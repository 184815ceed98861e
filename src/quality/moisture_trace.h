// A moisture channel as the checks of its shape read it: the values with
// no error code whose time is after all earlier ones (the samples that
// carry neither flag), cut into stretches
// at gaps, each value a step of the series (the logger's interval), with
// the first and second derivatives of a Savitzky-Golay filter of three
// values and second order (the central differences; at a stretch's ends the
// end value stands for the missing neighbour), and sums over windows.
// Kept as arrays of what each check reads, as a year of records is read
// several times over.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "quality/channel_series.h"

namespace quality {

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
  // The sample variance; 0 for fewer than two values. Rounding can leave a
  // constant window a hair below 0, hence the floor.
  double Variance() const {
    return count < 2 ? 0 : std::max(0.0, (squares - sum * sum / count) / (count - 1));
  }
  // Variance() <= limit, without its divisions (the plateau's test of every window).
  bool VarianceAtMost(double limit) const {
    return count < 2 || count * squares - sum * sum <= limit * count * (count - 1);
  }
  Spread Without(double theta) const { return {count - 1, sum - theta, squares - theta * theta}; }
};

class MoistureTrace {
 public:
  // `flags`: the channel's, with error_code and time_not_increasing set.
  MoistureTrace(const ChannelSeries& channel, std::span<const Flags> flags,
                std::int64_t stretch_gap_ms);

  std::size_t Size() const { return theta_.size(); }
  std::size_t SampleOf(std::size_t k) const { return sample_[k]; }
  std::int64_t Time(std::size_t k) const { return time_[k]; }
  double Theta(std::size_t k) const { return theta_[k]; }  // %
  // The highest θ that is at most `high`; −∞ where none is.
  double HighestAtMost(double high) const;
  // θ' per step and θ'' per step².
  double Slope(std::size_t k) const { return (Theta(After(k)) - Theta(Before(k))) / 2; }
  double Curvature(std::size_t k) const {
    return Theta(After(k)) - 2 * Theta(k) + Theta(Before(k));
  }
  // The points of k's stretch: [StretchBegin(k), StretchEnd(k)).
  std::size_t StretchBegin(std::size_t k) const { return stretch_begin_[k]; }
  std::size_t StretchEnd(std::size_t k) const { return stretch_end_[k]; }

  // The points of k's stretch within [t_k − before_ms, t_k + after_ms].
  Window Around(std::size_t k, std::int64_t before_ms, std::int64_t after_ms) const;
  // Per point k: the end of the points of its stretch within
  // [t_k, t_k + after_ms], as Around(k, 0, after_ms).end, for every point at once.
  std::vector<std::size_t> EndsAfter(std::int64_t after_ms) const;
  // k's stretch reaches t_k + after_ms.
  bool Reaches(std::size_t k, std::int64_t after_ms) const {
    return time_[stretch_end_[k] - 1] >= time_[k] + after_ms;
  }
  Spread SpreadOf(std::size_t begin, std::size_t end) const {
    return {static_cast<double>(end - begin), sum_[end] - sum_[begin],
            sum_squares_[end] - sum_squares_[begin]};
  }
  Spread SpreadOf(Window window) const { return SpreadOf(window.begin, window.end); }

 private:
  std::size_t Before(std::size_t k) const { return k == stretch_begin_[k] ? k : k - 1; }
  std::size_t After(std::size_t k) const { return k + 1 == stretch_end_[k] ? k : k + 1; }

  std::vector<std::uint32_t> sample_;  // its place in the channel's samples
  std::vector<std::int64_t> time_;     // UTC ms
  std::vector<double> theta_;
  std::vector<std::uint32_t> stretch_begin_, stretch_end_;
  // Prefix sums of θ and θ² over the points.
  std::vector<double> sum_, sum_squares_;
};

}  // namespace quality
