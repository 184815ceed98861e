/*
 * Checks how a channel is thinned for drawing: a range with few readings keeps them all, a crowded
 * one keeps the low and high of each pixel column, and error codes become gaps. Ramp builds a
 * channel whose values repeat 0 to 9, a test overwrites single readings, and Values turns them
 * into the floats that DecimateChannel and ErrorPositions take beside the x positions.
 */
#include "plot/decimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using plot::ErrorMark;
using plot::Reading;

struct Channel {
  std::vector<double> x;
  std::vector<Reading> readings;
  // As the table keeps them: NaN for an error code.
  std::vector<float> Values() const {
    // Going through ChannelColumn makes the NaNs here the table's own.
    plot::ChannelColumn column;
    for (const auto& r : readings) column.Append(r);
    return {column.Values().begin(), column.Values().end()};
  }
};

Channel Ramp(std::size_t n) {
  Channel c;
  for (std::size_t i = 0; i < n; ++i) {
    c.x.push_back(static_cast<double>(i));
    c.readings.push_back({static_cast<float>(i % 10), ErrorMark::kNone});
  }
  return c;
}

TEST(Decimate, FewReadingsAreDrawnEveryOneWithGapsForErrors) {
  Channel c = Ramp(10);
  c.readings[4] = {0, ErrorMark::kErr003};
  auto points = plot::DecimateChannel(c.x, c.Values(), 2, 6, 100);
  // One reading either side of the range: x 1 to 7.
  ASSERT_EQ(points.size(), 7u);
  EXPECT_EQ(points.front().x, 1);
  EXPECT_EQ(points.back().x, 7);
  // Points start at x 1, so index 2 is x 3 and index 3 is the error at x 4.
  EXPECT_EQ(points[2].y, 3);
  EXPECT_TRUE(std::isnan(points[3].y));
}

TEST(Decimate, ManyReadingsKeepEachColumnsLowAndHigh) {
  Channel c = Ramp(200000);
  c.readings[123456].value = 1000;  // a spike
  c.readings[150000] = {0, ErrorMark::kErr00};
  const std::size_t columns = 500;
  auto points = plot::DecimateChannel(c.x, c.Values(), 0, 199999, columns);
  // At most 1506 points may come from 200000 readings.
  EXPECT_LE(points.size(), 3 * columns + 6);
  EXPECT_TRUE(std::any_of(points.begin(), points.end(),
                          [](auto p) { return p.x == 123456 && p.y == 1000; }));
  EXPECT_TRUE(std::any_of(points.begin(), points.end(), [](auto p) { return std::isnan(p.y); }));
  EXPECT_EQ(std::count_if(points.begin(), points.end(), [](auto p) { return std::isnan(p.y); }), 1);
  for (const auto& p : points) {
    if (std::isnan(p.y) || p.y == 1000) continue;
    // A column covers about 400 readings, so the ramp passes through 0 and 9 many times in each.
    EXPECT_TRUE(p.y == 0 || p.y == 9) << p.x << ' ' << p.y;  // every column spans 0 to 9
  }
  EXPECT_TRUE(
      std::is_sorted(points.begin(), points.end(), [](auto a, auto b) { return a.x < b.x; }));
}

TEST(Decimate, ErrorPositionsOnePerColumn) {
  Channel c = Ramp(1000);
  for (std::size_t i : {10u, 11u, 12u, 500u, 999u}) c.readings[i] = {0, ErrorMark::kErr00X};
  // Columns are about 100 wide, so 10, 11 and 12 share one and only the first is reported.
  EXPECT_EQ(plot::ErrorPositions(c.x, c.Values(), 0, 999, 10), (std::vector<double>{10, 500, 999}));
  EXPECT_EQ(plot::ErrorPositions(c.x, c.Values(), 100, 600, 10), (std::vector<double>{500}));
  EXPECT_TRUE(plot::ErrorPositions(c.x, c.Values(), 20, 400, 10).empty());
}

TEST(Decimate, EmptyChannelGivesNoPoints) {
  EXPECT_TRUE(plot::DecimateChannel({}, {}, 0, 1, 100).empty());
  EXPECT_TRUE(plot::ErrorPositions({}, {}, 0, 1, 100).empty());
}

}  // namespace
