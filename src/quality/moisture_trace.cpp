#include "quality/moisture_trace.h"

#include <limits>

namespace quality {

MoistureTrace::MoistureTrace(const ChannelSeries& channel, std::span<const Flags> flags,
                             std::int64_t stretch_gap_ms) {
  constexpr Flags kLeftOut = BitOf(Flag::error_code) | BitOf(Flag::time_not_increasing);
  const std::size_t n = channel.samples.size();
  sample_.reserve(n);
  time_.reserve(n);
  theta_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Sample& sample = channel.samples[i];
    if ((flags[i] & kLeftOut) != 0) continue;
    sample_.push_back(static_cast<std::uint32_t>(i));
    time_.push_back(sample.utc_ms);
    theta_.push_back(*sample.value);
  }
  const std::size_t size = theta_.size();
  stretch_begin_.resize(size);
  stretch_end_.resize(size);
  std::size_t begin = 0;
  for (std::size_t k = 0; k < size; ++k) {
    if (k + 1 < size && time_[k + 1] - time_[k] <= stretch_gap_ms) continue;
    std::fill(stretch_begin_.begin() + static_cast<std::ptrdiff_t>(begin),
              stretch_begin_.begin() + static_cast<std::ptrdiff_t>(k + 1),
              static_cast<std::uint32_t>(begin));
    std::fill(stretch_end_.begin() + static_cast<std::ptrdiff_t>(begin),
              stretch_end_.begin() + static_cast<std::ptrdiff_t>(k + 1),
              static_cast<std::uint32_t>(k + 1));
    begin = k + 1;
  }
  sum_.resize(size + 1);
  sum_squares_.resize(size + 1);
  double sum = 0;
  double squares = 0;
  for (std::size_t k = 0; k < size; ++k) {
    sum_[k] = sum;
    sum_squares_[k] = squares;
    sum += theta_[k];
    squares += theta_[k] * theta_[k];
  }
  sum_[size] = sum;
  sum_squares_[size] = squares;
}

Window MoistureTrace::Around(std::size_t k, std::int64_t before_ms, std::int64_t after_ms) const {
  const auto first = time_.begin() + stretch_begin_[k];
  const auto last = time_.begin() + stretch_end_[k];
  const auto at = time_.begin() + static_cast<std::ptrdiff_t>(k);
  const std::int64_t from = time_[k] - before_ms;
  const std::int64_t to = time_[k] + after_ms;
  const auto begin = std::lower_bound(first, at, from);
  const auto end = std::upper_bound(at, last, to);
  return {.begin = static_cast<std::size_t>(begin - time_.begin()),
          .end = static_cast<std::size_t>(end - time_.begin()),
          .whole = *first <= from && *(last - 1) >= to};
}

double MoistureTrace::HighestAtMost(double high) const {
  double highest = -std::numeric_limits<double>::infinity();
  for (const double theta : theta_)
    if (theta <= high) highest = std::max(highest, theta);
  return highest;
}

std::vector<std::size_t> MoistureTrace::EndsAfter(std::int64_t after_ms) const {
  std::vector<std::size_t> ends(Size());
  std::size_t end = 0;
  for (std::size_t k = 0; k < Size(); ++k) {
    end = std::max(end, k + 1);
    while (end < stretch_end_[k] && time_[end] <= time_[k] + after_ms) ++end;
    ends[k] = end;
  }
  return ends;
}

}  // namespace quality
