// Thinning a channel for drawing: a chart a thousand pixels wide gains
// nothing from 200,000 points, and draws them slowly. Per pixel column the
// lowest and the highest reading are kept, so spikes and dips stay visible;
// a column that holds an error mark ends in a gap.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "plot/measurement_table.h"

namespace plot {

struct ChartPoint {
  double x = 0;
  double y = 0;  // NaN: a gap in the line
};

// `values` are a channel's (ChannelColumn::Values): NaN where the field
// holds an error code.
//
// The points to draw of `values` at the positions `x` (ascending) between
// `from` and `to` on a chart `columns` wide, with one point either side of
// the range so the line runs on to the edges. Where there are few enough
// readings, every one is a point and every error mark a gap. Two readings
// further apart than `max_step` have a gap between them: no line is drawn
// across a pause in the recording.
std::vector<ChartPoint> DecimateChannel(std::span<const double> x, std::span<const float> values,
                                        double from, double to, std::size_t columns,
                                        double max_step = std::numeric_limits<double>::infinity());

// The longest step a line is drawn across: three times the typical spacing
// of the positions `x` (ascending), the median of their steps; infinite
// for fewer than two.
double GapThreshold(std::span<const double> x);

// One position per pixel column between `from` and `to` that holds at least
// one error mark: where to draw the error markers.
std::vector<double> ErrorPositions(std::span<const double> x, std::span<const float> values,
                                   double from, double to, std::size_t columns);

}  // namespace plot
