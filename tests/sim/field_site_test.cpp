// The demo field site: its words stay in the ranges the measurement file
// converts as a field site would read, and they move as soil and weather do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "logger/measurement_export.h"
#include "sim/field_site.h"

namespace {

using sim::FieldSite;

// 4 moisture, 4 temperature, 2 conductivity, 2 air temperature, 1 pressure.
constexpr logger::TChannelMasks kMasks = {0x0F, 0x0F, 0x03, 0x03, 0x01, 0, 0, 0, 0};
// Column of a channel in a row under kMasks: the quantities follow in mask order, one word for
// each set bit. Changing kMasks moves these numbers; columns 9 and 11 are the second conductivity
// and second air temperature.
enum Column {
  kM1 = 0,
  kM4 = 3,
  kT1 = 4,
  kT4 = 7,
  kS1 = 8,
  kAuxT1 = 10,
  kAuxP1 = 12,
  kColumns = 13
};
// Seconds counted from 2000-01-01: 2192 days * 86400.
constexpr std::uint32_t kYear2006 = 189388800;  // 2006-01-01 00:00:00

// Row i holds the site's words at from + i * step seconds, so a step of 3600 gives hourly rows.
std::vector<std::vector<std::uint16_t>> Rows(const FieldSite& site, std::uint32_t from,
                                             std::size_t count, std::uint32_t step) {
  std::vector<std::vector<std::uint16_t>> rows;
  for (std::size_t i = 0; i < count; ++i)
    rows.push_back(site.Values(kMasks, from + static_cast<std::uint32_t>(i) * step));
  return rows;
}

// The two error words belong to the soil channels: moisture up to kM4, temperature up to kT4. For
// later columns the result is false whatever the word.
bool Error(int column, std::uint16_t word) {
  return column <= kM4 ? word == sim::kMoistureErrorWord
                       : column <= kT4 && word == sim::kTemperatureErrorWord;
}

TEST(FieldSite, TheMoistureBoundsAreTheWordsTheFileShowsFrom8To45Percent) {
  // Each bound is tried together with the word just outside it, which pins the constants to the
  // last words inside 8 to 45 % and not merely to some words within.
  EXPECT_GE(logger::Moisture(sim::kDriestMoistureWord), 8.0f);
  EXPECT_LT(logger::Moisture(sim::kDriestMoistureWord - 1), 8.0f);
  EXPECT_LE(logger::Moisture(sim::kWettestMoistureWord), 45.0f);
  EXPECT_GT(logger::Moisture(sim::kWettestMoistureWord + 1), 45.0f);
}

TEST(FieldSite, AYearOfRecordsStaysInRangeWithAFewErrorCodes) {
  const auto rows = Rows(FieldSite{}, kYear2006, 365 * 24, 3600);
  std::size_t moisture_errors = 0, temperature_errors = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), std::size_t{kColumns});
    // Error codes are counted before the range checks, since they lie apart from the measured
    // values. The conductivity columns 8 and 9 have no range here; they are held only to not being
    // 0xFFFF.
    for (int c = 0; c < kColumns; ++c) {
      const std::uint16_t w = row[static_cast<std::size_t>(c)];
      ASSERT_NE(w, 0xFFFF) << c;  // would read as erased flash
      if (c <= kM4) {
        if (Error(c, w)) {
          ++moisture_errors;
        } else {
          ASSERT_GE(w, sim::kDriestMoistureWord);
          ASSERT_LE(w, sim::kWettestMoistureWord);
        }
      } else if (c <= kT4) {
        if (Error(c, w)) {
          ++temperature_errors;
        } else {
          ASSERT_GE(logger::TenthsAbove(w, 2732), -15.0f) << c;
          ASSERT_LE(logger::TenthsAbove(w, 2732), 40.0f) << c;
        }
      } else if (c == kAuxT1 || c == kAuxT1 + 1) {
        ASSERT_GE(logger::TenthsAbove(w, 2732), -25.0f);
        ASSERT_LE(logger::TenthsAbove(w, 2732), 45.0f);
      } else if (c == kAuxP1) {
        ASSERT_GE(logger::TenthsAbove(w, 10000), 960.0f);
        ASSERT_LE(logger::TenthsAbove(w, 10000), 1060.0f);
      }
    }
  }
  // Four channels over 8760 hours give 35040 readings a quantity, so from 1 to 350 error codes
  // pass.
  const double channel_records = 4.0 * static_cast<double>(rows.size());
  EXPECT_GT(moisture_errors, 0u);
  EXPECT_LT(static_cast<double>(moisture_errors), channel_records / 100);
  EXPECT_GT(temperature_errors, 0u);
  EXPECT_LT(static_cast<double>(temperature_errors), channel_records / 100);
}

// Hourly changes of moisture at a channel, in %, errors left out.
std::vector<double> HourlyChanges(const std::vector<std::vector<std::uint16_t>>& rows, int column) {
  std::vector<double> changes;
  // A change needs two good neighbours, so a lone error code inside the series drops two changes,
  // and the result can be shorter than rows.size() - 1. The column has to be a moisture one, as
  // both words go through Moisture.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::uint16_t a = rows[i - 1][static_cast<std::size_t>(column)];
    const std::uint16_t b = rows[i][static_cast<std::size_t>(column)];
    if (!Error(column, a) && !Error(column, b))
      changes.push_back(logger::Moisture(b) - logger::Moisture(a));
  }
  return changes;
}

TEST(FieldSite, MoistureRisesAfterRainDriesSlowlyAndDeeperChannelsRespondLess) {
  const auto rows = Rows(FieldSite{}, kYear2006, 365 * 24, 3600);
  const auto top = HourlyChanges(rows, kM1);
  const auto deep = HourlyChanges(rows, kM4);
  // A rise of more than 1.5 % within an hour counts as rain. A shower that keeps raising the
  // moisture that fast for several hours is counted once for each of them.
  const auto rains = std::count_if(top.begin(), top.end(), [](double d) { return d > 1.5; });
  EXPECT_GE(rains, 15);                                        // showers, a few a month
  EXPECT_GT(*std::min_element(top.begin(), top.end()), -0.8);  // drying is slow
  const auto drying = std::count_if(top.begin(), top.end(), [](double d) { return d < 0; });
  EXPECT_GT(static_cast<double>(drying), 0.5 * static_cast<double>(top.size()));
  EXPECT_LT(*std::max_element(deep.begin(), deep.end()), *std::max_element(top.begin(), top.end()));
}

TEST(FieldSite, TheDailyTemperatureCycleIsDampedAndDelayedWithDepth) {
  // 2006-07-15, every 10 minutes: the daily wave of each channel, its
  // swing and its delay behind the top channel (a deep one peaks after
  // midnight, so the delay is taken on the circle).
  const auto rows = Rows(FieldSite{}, kYear2006 + 195 * 86400, 144, 600);
  // Start values that the top channel passes by itself: its swing is below 1e9 and its delay,
  // measured against itself, is 0.
  double previous_swing = 1e9, previous_delay = -1, top_phase = 0;
  for (int c = kT1; c <= kT4; ++c) {
    SCOPED_TRACE(c);
    double in_phase = 0, quadrature = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::uint16_t w = rows[i][static_cast<std::size_t>(c)];
      if (Error(c, w)) continue;
      // The 144 samples make one full turn, so the day's mean cancels out of both sums. A wave A *
      // cos(angle - p) leaves 72 * A * cos(p) and 72 * A * sin(p): hypot gives the swing times 72,
      // atan2 the time of the peak as an angle. Skipped error codes disturb this slightly.
      const double angle = 2 * M_PI * static_cast<double>(i) / 144;
      in_phase += logger::TenthsAbove(w, 2732) * std::cos(angle);
      quadrature += logger::TenthsAbove(w, 2732) * std::sin(angle);
    }
    const double swing = std::hypot(in_phase, quadrature);
    const double phase = std::atan2(quadrature, in_phase);
    if (c == kT1) top_phase = phase;
    // fmod keeps the sign of its first argument, so 4 pi is added to make it positive. With the
    // top peaking at 14:00 (-150 degrees) and a deep channel at 02:00 (30 degrees), the delay is
    // 180 degrees, or 12 hours.
    const double delay = std::fmod(phase - top_phase + 4 * M_PI, 2 * M_PI);
    EXPECT_LT(swing, previous_swing);
    EXPECT_GT(delay, previous_delay);
    previous_swing = swing;
    previous_delay = delay;
  }
}

TEST(FieldSite, ConductivityFollowsTheMoistureAtItsDepth) {
  const auto rows = Rows(FieldSite{}, kYear2006 + 90 * 86400, 30 * 24, 3600);
  std::vector<double> moisture, conductivity;
  for (const auto& row : rows) {
    // Both values of the row are skipped together, so that index i means the same hour in the two
    // vectors.
    if (Error(kM1, row[kM1])) continue;
    moisture.push_back(logger::Moisture(row[kM1]));
    conductivity.push_back(row[kS1]);
  }
  auto mean = [](const std::vector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
  };
  const double mm = mean(moisture), mc = mean(conductivity);
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < moisture.size(); ++i) {
    sxy += (moisture[i] - mm) * (conductivity[i] - mc);
    sxx += (moisture[i] - mm) * (moisture[i] - mm);
    syy += (conductivity[i] - mc) * (conductivity[i] - mc);
  }
  // The correlation coefficient; the sums need no division by the count because it cancels.
  // Conductivity can stay in raw words, since a linear scale would not change the result. A
  // constant series would give 0 / 0, and the comparison with NaN fails.
  EXPECT_GT(sxy / std::sqrt(sxx * syy), 0.9);
}

TEST(FieldSite, TheSameSeedGivesTheSameValuesAnotherSeedOthers) {
  const auto a = Rows(FieldSite{}, kYear2006, 500, 600);
  EXPECT_EQ(a, Rows(FieldSite{}, kYear2006, 500, 600));
  // The same times and masks are used, so the seed alone makes the difference.
  EXPECT_NE(a, Rows(FieldSite{7}, kYear2006, 500, 600));
  // Quantities without a conversion read 0.
  EXPECT_EQ(FieldSite{}.Values({0, 0, 0, 0, 0, 0x01, 0, 0, 0x80}, kYear2006),
            (std::vector<std::uint16_t>{0, 0}));
}

}  // namespace
