#include "quality/shape_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "series_fixture.h"

namespace {

using quality::Flag;
using quality_test::kDay;
using quality_test::Moisture;
using quality_test::Places;
using quality_test::Stretch;

struct ShapeCase {
  std::string name;
  std::vector<Stretch> stretches;
  Flag flag;
  std::vector<std::size_t> flagged;
};

// Each shape beside ones like it that the check must leave alone.
const ShapeCase kShapeCases[] = {
    {"a spike of 20 %", {{kDay, 25}, {1, 30}, {kDay, 25}}, Flag::spike, {kDay}},
    {"a dip of 20 %", {{kDay, 25}, {1, 20}, {kDay, 25}}, Flag::spike, {kDay}},
    {"a bump of 10 % is no spike", {{kDay, 25}, {1, 27.5}, {kDay, 25}}, Flag::spike, {}},
    {"a spike within 12 h of the start", {{60, 25}, {1, 30}, {kDay, 25}}, Flag::spike, {}},
    {"a spike in noise is no spike", {{kDay, 5, 4}, {1, 8, 4}, {kDay, 5, 4}}, Flag::spike, {}},
    {"a rise in two steps is no spike", {{kDay, 25}, {1, 30}, {kDay, 35}}, Flag::spike, {}},
    {"a step is no spike", {{kDay, 25}, {kDay, 30}}, Flag::spike, {}},
    {"a fall of 8 %", {{kDay, 25}, {kDay, 17}}, Flag::break_down, {kDay}},
    {"a fall to 0", {{kDay, 25}, {kDay, 0, 0}}, Flag::break_down, {kDay}},
    {"a fall of 0.8 % is no break", {{kDay, 5}, {kDay, 4.2}}, Flag::break_down, {}},
    {"a fall of 3 % to 0 is no break", {{kDay, 3, 0}, {kDay, 0, 0}}, Flag::break_down, {}},
    {"a fall within a steep decline is no break",
     {{73, 59, 0, -0.3}, {72, 59 - 0.3 * 73 - 5, 0, -0.3}}, Flag::break_down, {}},
    {"of two falls three records apart, the second",
     {{kDay, 40}, {3, 32}, {kDay, 24}}, Flag::break_down, {kDay + 3}},
    {"a fall over three steps is no break",
     {{kDay, 25}, {1, 22}, {1, 19}, {kDay, 17}}, Flag::break_down, {}},
    {"a rise is no break down", {{kDay, 17}, {kDay, 25}}, Flag::break_down, {}},
    {"a spike is no break down", {{kDay, 25}, {1, 20}, {kDay, 25}}, Flag::break_down, {}},
    {"a rise of 8 %", {{kDay, 17}, {kDay, 25}}, Flag::break_up, {kDay}},
    {"a fall is no break up", {{kDay, 25}, {kDay, 17}}, Flag::break_up, {}},
    {"a spike is no break up", {{kDay, 25}, {1, 30}, {kDay, 25}}, Flag::break_up, {}},
    {"constant low for a day after a break",
     {{kDay, 25}, {kDay, 2, 0}, {kDay, 25}}, Flag::constant_low, Places(kDay, kDay)},
    {"constant at 0 to the end after a break",
     {{kDay, 25}, {kDay, 0, 0}}, Flag::constant_low, Places(kDay, kDay)},
    {"constant low without a break", {{kDay, 25}, {1, 24}, {1, 23.2}, {1, 22.5}, {kDay, 22, 0}},
     Flag::constant_low, {}},
    {"low but varying after a break", {{kDay, 25}, {kDay, 2}, {kDay, 25}}, Flag::constant_low, {}},
    {"a saturated plateau for a day",
     {{kDay, 25}, {kDay, 40, 0}, {1, 37}, {1, 34}, {1, 31}, {1, 28}, {kDay, 25}},
     Flag::plateau, Places(kDay, kDay)},
    {"a plateau after a value out of range",
     {{kDay, 25}, {1, 70}, {kDay, 25}, {kDay, 40, 0}, {1, 37}, {1, 34}, {1, 31}, {1, 28}, {kDay, 25}},
     Flag::plateau, Places(2 * kDay + 1, kDay)},
    {"a plateau that does not end", {{kDay, 25}, {kDay, 40, 0}}, Flag::plateau, {}},
    {"a plateau below the wettest level",
     {{kDay, 42}, {1, 38}, {1, 34}, {1, 30}, {1, 26}, {1, 22}, {1, 18}, {kDay, 15},
      {kDay, 25, 0}, {1, 22}, {kDay, 20}},
     Flag::plateau, {}},
    {"a plateau without a rise before it",
     {{kDay, 40, 0}, {1, 37}, {1, 34}, {1, 31}, {1, 28}, {kDay, 25}}, Flag::plateau, {}},
    {"a wet day with its wave is no plateau",
     {{kDay, 25}, {kDay, 40, 1}, {1, 37}, {1, 34}, {1, 31}, {1, 28}, {kDay, 25}}, Flag::plateau, {}},
};

class ShapeChecks : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeChecks, FlagsTheShapeAndNothingElse) {
  const ShapeCase& c = GetParam();
  EXPECT_EQ(quality_test::Flagged({Moisture(c.stretches)}, c.flag), c.flagged)
      << quality::RowOf(c.flag).name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShapeChecks, testing::ValuesIn(kShapeCases),
                         quality_test::CaseName<ShapeCase>);

// A gap of more than an hour ends a stretch: a value after it has no
// neighbour before it, so the step across the gap is no break.
TEST(ShapeChecks, AStepAcrossAGapIsNoBreak) {
  quality::ChannelSeries channel = Moisture({{kDay, 25}, {kDay, 17}});
  for (std::size_t i = kDay; i < channel.samples.size(); ++i)
    channel.samples[i].utc_ms += 2 * quality::kHourMs;
  EXPECT_EQ(quality_test::Flagged({channel}, Flag::break_down), std::vector<std::size_t>{});
}

// An error code in place of the spike's neighbour: the spike is judged by
// the values on each side of it.
TEST(ShapeChecks, ErrorCodesAreLeftOutOfTheShape) {
  quality::ChannelSeries channel = Moisture({{kDay, 25}, {1, 30}, {kDay, 25}});
  channel.samples[kDay + 1] = {channel.samples[kDay + 1].utc_ms, std::nullopt};
  EXPECT_EQ(quality_test::Flagged({channel}, Flag::spike), std::vector<std::size_t>{kDay});
}

// A record whose time steps back is left out of the shape: its value is
// no spike beside the values around it.
TEST(ShapeChecks, ARecordOutOfTimeOrderIsLeftOutOfTheShape) {
  quality::ChannelSeries channel = Moisture({{kDay, 25}, {1, 20}, {kDay, 25}});
  channel.samples[kDay].utc_ms = (kDay - 3) * quality_test::kStepMs;
  EXPECT_EQ(quality_test::Flagged({channel}, Flag::spike), std::vector<std::size_t>{});
  EXPECT_EQ(quality_test::Flagged({channel}, Flag::time_not_increasing),
            std::vector<std::size_t>{kDay});
}

}  // namespace
