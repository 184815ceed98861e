#include "sim/field_site.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDayS = 86400;
constexpr double kHourS = 3600;
// Rain older than this no longer shows, even at the deepest channel.
constexpr std::int64_t kRainMemoryDays = 45;
constexpr double kRainyDayChance = 0.18;
constexpr double kErrorChance = 1.0 / 700;
constexpr double kWettestPercent = 44.5;  // the soil's moisture at saturation

enum class Draw : std::uint64_t {
  rain,
  rain_hour,
  rain_amount,
  noise,
  moisture_error,
  temperature_error
};

std::uint64_t Mix(std::uint64_t x) {  // splitmix64's finaliser
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// A number in [0, 1) that depends on nothing but its arguments.
double Uniform(std::uint32_t seed, Draw draw, std::uint64_t a, std::uint64_t b = 0) {
  const std::uint64_t h = Mix(seed ^ Mix(static_cast<std::uint64_t>(draw) ^ Mix(a ^ Mix(b))));
  return static_cast<double>(h >> 11) * 0x1.0p-53;
}

struct Rain {
  double start_s;
  double amount;  // moisture it adds at the surface, in %
};

// The rain of the last weeks up to `time`, at most one shower a day.
std::vector<Rain> RainUpTo(std::uint32_t seed, double time) {
  std::vector<Rain> rains;
  const auto today = static_cast<std::int64_t>(time / kDayS);
  for (std::int64_t day = today - kRainMemoryDays; day <= today; ++day) {
    const auto key = static_cast<std::uint64_t>(day);
    if (Uniform(seed, Draw::rain, key) >= kRainyDayChance) continue;
    const double start =
        static_cast<double>(day) * kDayS + Uniform(seed, Draw::rain_hour, key) * kDayS;
    if (start <= time) rains.push_back({start, 5 + 20 * Uniform(seed, Draw::rain_amount, key)});
  }
  return rains;
}

// +1 in high summer, -1 in midwinter, lagging `lag` radians.
double Season(double time, double lag = 0) {
  const double day_of_year = std::fmod(time / kDayS, 365.25);
  return std::sin(2 * kPi * (day_of_year - 105) / 365.25 - lag);
}

double Noise(std::uint32_t seed, std::uint64_t channel, double time, double size) {
  return size * (2 * Uniform(seed, Draw::noise, channel, static_cast<std::uint64_t>(time)) - 1);
}

// Volumetric moisture in %: a base that is drier near the surface and in
// summer, and the rain that soaks in, later, weaker and lasting longer with
// depth; the soil saturates softly.
double MoisturePercent(const std::vector<Rain>& rains, double depth_cm, double time) {
  const double base = 13 + 0.09 * depth_cm - 3.5 * Season(time) * std::exp(-depth_cm / 100);
  const double delay_s = depth_cm * 900;
  const double rise_s = kHourS * (1 + depth_cm / 10);
  const double drying_s = 3 * kDayS * (1 + depth_cm / 30);
  double soaked = 0;
  for (const Rain& rain : rains) {
    const double since = time - rain.start_s - delay_s;
    if (since <= 0) continue;
    soaked += rain.amount * std::exp(-depth_cm / 35) * (1 - std::exp(-since / rise_s)) *
              std::exp(-since / drying_s);
  }
  const double room = kWettestPercent - base;
  return base + room * (1 - std::exp(-soaked / room));
}

// Soil temperature in °C: the seasonal mean and the daily cycle, whose
// swing shrinks and whose peak comes later with depth.
double SoilTemperature(double depth_cm, double time) {
  const double season = Season(time, depth_cm / 250);
  const double mean = 9 + 9 * std::exp(-depth_cm / 250) * season;
  const double swing = 4 + 3 * (Season(time) + 1);
  return mean + swing * std::exp(-depth_cm / 10) *
                    std::sin(2 * kPi * time / kDayS - 2 * kPi * 8 / 24 - depth_cm / 10);
}

// Air temperature in °C: a wider daily swing, cooled by a shower.
double AirTemperature(const std::vector<Rain>& rains, double time) {
  double cooling = 0;
  for (const Rain& rain : rains) cooling += 3 * std::exp(-(time - rain.start_s) / (6 * kHourS));
  const double swing = 6 + 5 * (Season(time) + 1);
  return 9 + 9 * Season(time) + swing * std::sin(2 * kPi * time / kDayS - 2 * kPi * 9 / 24) -
         cooling;
}

// Air pressure in hPa: slow weather swings, a low around each shower.
double AirPressure(const std::vector<Rain>& rains, double time) {
  double low = 0;
  for (const Rain& rain : rains) {
    const double from_rain = (time - rain.start_s) / (0.8 * kDayS);
    low += 9 * std::exp(-from_rain * from_rain);
  }
  return 1013 + 7 * std::sin(2 * kPi * time / (5.3 * kDayS)) +
         4 * std::sin(2 * kPi * time / (12.7 * kDayS) + 1) - low;
}

// The logger's word for a moisture in %, inverting the file's conversion.
std::uint16_t MoistureWord(double percent) {
  const double root = (percent + 15.82) / 10.64;
  const double word = std::round(root * root * 100);
  return static_cast<std::uint16_t>(
      std::clamp(word, double{kDriestMoistureWord}, double{kWettestMoistureWord}));
}

// Never 0xFFFF, which the readout would take for erased flash.
std::uint16_t Word(double value) {
  return static_cast<std::uint16_t>(std::clamp(std::round(value), 0.0, 65534.0));
}

// Tenths above `offset`, as the logger counts temperatures (2732 for 0 °C)
// and pressures (10000 for 0 hPa).
std::uint16_t TenthsWord(double value, int offset) { return Word(value * 10 + offset); }

}  // namespace

std::vector<std::uint16_t> FieldSite::Values(const logger::TChannelMasks& masks,
                                             std::uint32_t time) const {
  const double t = time;
  const std::vector<Rain> rains = RainUpTo(seed, t);
  std::vector<std::uint16_t> values;
  for (std::size_t q = 0; q < masks.size(); ++q) {
    for (std::uint64_t b = 0; b < 8; ++b) {
      if ((masks[q] >> b & 1) == 0) continue;
      const double depth = kChannelDepthCm[b];
      const std::uint64_t channel = q * 8 + b;
      switch (q + 1) {
        case 1:
          values.push_back(
              Uniform(seed, Draw::moisture_error, channel, time) < kErrorChance
                  ? kMoistureErrorWord
                  : MoistureWord(MoisturePercent(rains, depth, t) + Noise(seed, channel, t, 0.15)));
          break;
        case 2:
          values.push_back(
              Uniform(seed, Draw::temperature_error, channel, time) < kErrorChance
                  ? kTemperatureErrorWord
                  : TenthsWord(SoilTemperature(depth, t) + Noise(seed, channel, t, 0.1), 2732));
          break;
        case 3: {
          // Bulk conductivity in uS/cm, rising with the water in the soil.
          const double percent = MoisturePercent(rains, depth, t);
          values.push_back(Word(15 + 0.8 * std::pow(percent, 1.6) + Noise(seed, channel, t, 2)));
          break;
        }
        case 4:
          values.push_back(TenthsWord(AirTemperature(rains, t) + 0.2 * static_cast<double>(b) +
                                          Noise(seed, channel, t, 0.1),
                                      2732));
          break;
        case 5:
          values.push_back(
              TenthsWord(AirPressure(rains, t) + Noise(seed, channel, t, 0.05), 10000));
          break;
        default: values.push_back(0);
      }
    }
  }
  return values;
}

}  // namespace sim
