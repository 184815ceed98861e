// A big measurement file, written by the readout's own writer: four probes
// (M1-M4, T1-T4, S1-S4) and the auxiliary sensor (AUX_T1, AUX_P1), one
// record a minute from 2011-1-1 (so the summer hour comes and goes in it),
// with error codes now and then. 560,000 records make about 53 MB.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "logger/measurement_export.h"

namespace bench_support {

constexpr std::size_t kBigFileRecords = 560000;

// Writes the file row by row (nothing of it stays in memory); false if it
// cannot be written.
inline bool WriteBigMeasurementFile(const std::string& path,
                                    std::size_t records = kBigFileRecords) {
  logger::TMeasurementExport file(logger::DisplayMode::moisture);
  if (!file.Open(path)) return false;
  logger::TChannelMasks masks{};
  masks[0] = masks[1] = masks[2] = 0x0F;  // M, T, S of probes 1 to 4
  masks[3] = masks[4] = 0x01;             // AUX_T1, AUX_P1
  file.WriteHeadLine(masks);
  constexpr std::uint32_t kFirst = 347155200;  // 2011-1-1 0:0:0
  for (std::size_t i = 0; i < records; ++i) {
    const double day = static_cast<double>(i) / 1440.0;
    file.TimeField(kFirst + static_cast<std::uint32_t>(i) * 60);
    for (std::size_t p = 0; p < 4; ++p) {
      const bool broken = (i + p * 17) % 997 == 0;
      const double wave = std::sin(day * (0.3 + 0.1 * static_cast<double>(p)));
      file.ValueField(1, broken ? static_cast<std::uint16_t>(20003 + p)
                                : static_cast<std::uint16_t>(2000 + 1500 * wave));
    }
    for (std::size_t p = 0; p < 4; ++p) {
      const bool broken = (i + p * 29) % 1009 == 0;
      const double season = -std::cos(day * 6.2832 / 365.25),
                   daily = std::sin(day * 6.2832 + static_cast<double>(p));
      file.ValueField(2, broken ? 1600
                                : static_cast<std::uint16_t>(2782 + 120 * season + 50 * daily -
                                                             10 * static_cast<double>(p)));
    }
    for (std::size_t p = 0; p < 4; ++p)
      file.ValueField(3, static_cast<std::uint16_t>(1200 + (i / 7 + p * 50) % 1500));
    file.ValueField(4, static_cast<std::uint16_t>(2882 + 80 * std::sin(day * 6.2832)));
    file.ValueField(5, static_cast<std::uint16_t>(20130 + 40 * std::sin(day * 0.9)));
    file.EndRow();
  }
  return file.Close();
}

}  // namespace bench_support
