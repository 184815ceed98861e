/*
 * Reduces a channel's readings to the points worth drawing and finds where its error marks go.
 * DecimateChannel and ErrorPositions both narrow the data with VisibleRange and then group it with
 * Columns, so lines and markers share the same pixel columns. Positions must be ascending: the
 * binary searches and the grouping into runs rely on it. GapThreshold gives a value suited to
 * max_step.
 */
#include "plot/decimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plot {
namespace {

constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

// Readings from one before `from` to one after `to`.
std::pair<std::size_t, std::size_t> VisibleRange(std::span<const double> x, double from,
                                                 double to) {
  // With `from` not above `to`, first never exceeds last, which the unsigned last - first in
  // DecimateChannel needs.
  auto first = static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), from) - x.begin());
  auto last = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), to) - x.begin());
  if (first > 0) --first;
  if (last < x.size()) ++last;
  return {first, last};
}

class Columns {
 public:
  Columns(double from, double to, std::size_t columns)
      : from_(from),
        width_((to - from) / static_cast<double>(std::max<std::size_t>(columns, 1))),
        last_(static_cast<long>(columns) - 1) {}
  // Positions left of the range give -1 and those from `to` onwards last_ + 1, so the neighbours
  // outside do not mix with the first or last pixel column. A range without width is one column,
  // which avoids dividing by zero.
  long Of(double x) const {
    if (!(width_ > 0)) return 0;
    return std::clamp(static_cast<long>(std::floor((x - from_) / width_)), -1L, last_ + 1);
  }

 private:
  double from_, width_;
  long last_;
};

}  // namespace

std::vector<ChartPoint> DecimateChannel(std::span<const double> x, std::span<const float> values,
                                        double from, double to, std::size_t columns,
                                        double max_step) {
  const auto [first, last] = VisibleRange(x, from, to);
  // The first reading has no drawn point before it, so no gap is put there.
  const auto pause_before = [&x, max_step, first](std::size_t i) {
    return i > first && x[i] - x[i - 1] > max_step;
  };
  std::vector<ChartPoint> points;
  if (last - first <= 4 * columns) {
    points.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
      if (pause_before(i)) points.push_back({x[i - 1], kGap});
      points.push_back({x[i], static_cast<double>(values[i])});  // NaN stays a gap
    }
    return points;
  }
  // Room for lowest, highest and gap in each column and in the two outside ones; gaps for pauses
  // between columns may make it grow.
  points.reserve(3 * columns + 6);
  const Columns column_of(from, to, columns);
  std::size_t i = first;
  while (i < last) {
    const long column = column_of.Of(x[i]);
    if (pause_before(i)) points.push_back({x[i - 1], kGap});
    // `last` stands for "no valid reading yet"; a column of error marks alone keeps it and yields
    // just a gap.
    std::size_t low = last, high = last;
    bool error = false;
    double column_end = x[i];
    for (; i < last && column_of.Of(x[i]) == column; ++i) {
      // A pause inside one pixel column breaks the line at its end.
      if (column_end != x[i] && pause_before(i)) error = true;
      column_end = x[i];
      if (std::isnan(values[i])) {
        error = true;
        continue;
      }
      if (low == last || values[i] < values[low]) low = i;
      if (high == last || values[i] > values[high]) high = i;
    }
    if (low != last) {
      // Drawn in order of position, not of value, so the line never runs backwards; a single or
      // constant reading gives one point.
      const std::size_t a = std::min(low, high), b = std::max(low, high);
      points.push_back({x[a], values[a]});
      if (b != a) points.push_back({x[b], values[b]});
    }
    if (error) points.push_back({column_end, kGap});
  }
  return points;
}

double GapThreshold(std::span<const double> x) {
  std::vector<double> steps;
  steps.reserve(x.size());
  for (std::size_t i = 1; i < x.size(); ++i)
    if (x[i] > x[i - 1]) steps.push_back(x[i] - x[i - 1]);
  if (steps.empty()) return std::numeric_limits<double>::infinity();
  // For steps 60, 60, 60, 3600 the middle is 60 and the threshold 180, so one long pause does not
  // raise it.
  auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  return 3 * *middle;
}

std::vector<double> ErrorPositions(std::span<const double> x, std::span<const float> values,
                                   double from, double to, std::size_t columns) {
  const auto [first, last] = VisibleRange(x, from, to);
  const Columns column_of(from, to, columns);
  std::vector<double> positions;
  // A value Of cannot return, so the first error mark is taken.
  long marked = std::numeric_limits<long>::min();
  for (std::size_t i = first; i < last; ++i) {
    // VisibleRange adds a neighbour on either side, which must not get a marker.
    if (!std::isnan(values[i]) || x[i] < from || x[i] > to) continue;
    const long column = column_of.Of(x[i]);
    if (column == marked) continue;
    positions.push_back(x[i]);
    marked = column;
  }
  return positions;
}

}  // namespace plot
