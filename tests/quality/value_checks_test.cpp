#include "quality/value_checks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "series_fixture.h"

namespace {

using quality::ChannelSeries;
using quality::Flag;
using quality::Quantity;
using quality_test::Flagged;

ChannelSeries Channel(Quantity quantity, std::vector<std::optional<double>> values,
                      std::optional<double> depth = {}, std::optional<double> saturation = {}) {
  ChannelSeries channel{.quantity = quantity, .depth = depth, .saturation = saturation};
  std::int64_t time = 0;
  for (const auto& value : values) channel.samples.push_back({time++ * quality_test::kStepMs, value});
  return channel;
}

struct ValueCase {
  std::string name;
  ChannelSeries channel;
  Flag flag;
  std::vector<std::size_t> flagged;
};

const ValueCase kValueCases[] = {
    {"moisture below 0", Channel(Quantity::moisture, {-0.1, 0.0, 30.0}), Flag::range_low, {0}},
    {"moisture above 0.6 m3/m3", Channel(Quantity::moisture, {30.0, 60.0, 60.1}), Flag::range_high, {2}},
    {"moisture in range is not low", Channel(Quantity::moisture, {30.0, 60.0, 60.1}), Flag::range_low, {}},
    {"temperature below -60", Channel(Quantity::temperature, {-60.1, -60.0, 12.0}), Flag::range_low, {0}},
    {"temperature above 60", Channel(Quantity::temperature, {12.0, 60.0, 60.1}), Flag::range_high, {2}},
    {"moisture's limits are not temperature's", Channel(Quantity::temperature, {-0.1, 59.0}),
     Flag::range_low, {}},
    {"other quantities have no range", Channel(Quantity::other, {-100.0, 1000.0}), Flag::range_high, {}},
    {"above the saturation", Channel(Quantity::moisture, {44.0, 45.0, 45.1}, {}, 0.45),
     Flag::saturated, {2}},
    {"no saturation, no flag", Channel(Quantity::moisture, {44.0, 45.0, 45.1}), Flag::saturated, {}},
    {"an error code", Channel(Quantity::other, {1.0, std::nullopt, 2.0}), Flag::error_code, {1}},
};

class ValueChecks : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueChecks, FlagsTheValuesPastTheLimit) {
  EXPECT_EQ(Flagged({GetParam().channel}, GetParam().flag), GetParam().flagged);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueChecks, testing::ValuesIn(kValueCases),
                         quality_test::CaseName<ValueCase>);

struct TimeCase {
  std::string name;
  std::vector<std::int64_t> times;
  std::vector<std::size_t> flagged;
};

const TimeCase kTimeCases[] = {
    {"increasing", {0, 1, 2, 3}, {}},
    {"a time repeated", {0, 1, 1, 2}, {2}},
    {"set back: each record until past the latest", {0, 10, 20, 5, 15, 20, 21}, {3, 4, 5}},
    {"the first record", {5, 6}, {}},
};

class TimeOrder : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeOrder, FlagsTimesNotAfterAllEarlierOnes) {
  ChannelSeries channel{.quantity = Quantity::other};
  for (const std::int64_t time : GetParam().times) channel.samples.push_back({time, 1.0});
  EXPECT_EQ(Flagged({channel}, Flag::time_not_increasing), GetParam().flagged);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeOrder, testing::ValuesIn(kTimeCases));

// Moisture at 0.1 m beside soil temperatures: frozen where the temperature
// at its depth is below 0 at the same time.
TEST(Frozen, FlagsMoistureWhereTheSoilAtItsDepthIsBelowZero) {
  const std::vector<ChannelSeries> channels{
      Channel(Quantity::moisture, {30.0, 30.0, 30.0, 30.0}, 0.1),
      Channel(Quantity::temperature, {0.5, 0.0, -0.1, std::nullopt}, 0.1),
      Channel(Quantity::temperature, {-5.0, -5.0, -5.0, -5.0}, 0.3),
  };
  EXPECT_EQ(Flagged(channels, Flag::frozen), (std::vector<std::size_t>{2}));
  EXPECT_EQ(Flagged(channels, Flag::frozen, 1), std::vector<std::size_t>{});
}

TEST(Frozen, MatchesTheTemperatureByTime) {
  ChannelSeries temperature = Channel(Quantity::temperature, {-1.0, 2.0, 2.0}, 0.1);
  std::swap(temperature.samples[0], temperature.samples[2]);  // the frost now at the last place
  const std::vector<ChannelSeries> channels{
      Channel(Quantity::moisture, {30.0, 30.0, 30.0}, 0.1), temperature};
  EXPECT_EQ(Flagged(channels, Flag::frozen), (std::vector<std::size_t>{0}));
}

TEST(Checked, NamesTheChecksThatRanOverEachChannel) {
  using quality::BitOf;
  const std::vector<ChannelSeries> channels{
      Channel(Quantity::moisture, {30.0}, 0.1, 0.45), Channel(Quantity::moisture, {30.0}, 0.3),
      Channel(Quantity::temperature, {5.0}, 0.1), Channel(Quantity::other, {5.0})};
  const auto flags = quality::CheckChannels(channels);
  const quality::Flags always =
      BitOf(Flag::error_code) | BitOf(Flag::time_not_increasing) | BitOf(Flag::manual);
  const quality::Flags range = BitOf(Flag::range_low) | BitOf(Flag::range_high);
  const quality::Flags shape = BitOf(Flag::spike) | BitOf(Flag::break_down) | BitOf(Flag::break_up) |
                               BitOf(Flag::constant_low) | BitOf(Flag::plateau);
  EXPECT_EQ(flags[0].checked, always | range | BitOf(Flag::saturated) | BitOf(Flag::frozen) | shape);
  EXPECT_EQ(flags[1].checked, always | range | shape);
  EXPECT_EQ(flags[2].checked, always | range);
  EXPECT_EQ(flags[3].checked, always);
}

// An operator's flag covers the values of the channels it names within
// its span, both ends included, error codes too; without heads, every
// channel. Samples are 600 s apart.
TEST(Manual, CoversTheNamedChannelsWithinItsSpan) {
  ChannelSeries m1 = Channel(Quantity::moisture, {30.0, std::nullopt, 30.0, 30.0, 30.0});
  m1.head = "M1";
  ChannelSeries t1 = Channel(Quantity::temperature, {5.0, 5.0, 5.0, 5.0, 5.0});
  t1.head = "T1";
  const std::vector<ChannelSeries> channels{m1, t1};
  const struct {
    const char* name;
    quality::ManualSpan span;
    std::vector<std::size_t> m1, t1;
  } cases[] = {
      {"M1 from its second to its fourth value", {{"M1"}, 600, 1800}, {1, 2, 3}, {}},
      {"every channel", {{}, 1200, 1200}, {2}, {2}},
      {"a span between two values", {{}, 601, 1199}, {}, {}},
      {"another channel", {{"M2"}, 0, 3000}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<quality::ManualSpan> manual{c.span};
    const auto flags = quality::CheckChannels(channels, manual);
    for (const auto& [channel, expected] : {std::pair{0, &c.m1}, std::pair{1, &c.t1}}) {
      std::vector<std::size_t> flagged;
      for (std::size_t i = 0; i < flags[channel].flags.size(); ++i)
        if (quality::Has(flags[channel].flags[i], Flag::manual)) flagged.push_back(i);
      EXPECT_EQ(flagged, *expected) << channel;
    }
  }
}

}  // namespace
