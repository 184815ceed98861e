/*
 * Builds the text of a measurement file in memory, for comparison with one read back as raw bytes.
 * One pass over the head masks gives the head line; each record is then walked in the same
 * quantity and channel order, its raw values turned into text one by one. No state is kept between
 * calls.
 */
#include "support/measurement_file_model.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "logger/clock.h"

namespace testing_support {
namespace {

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Field(int quantity, std::uint16_t a, logger::DisplayMode mode) {
  // Raw 20000 to 20009 are error codes 0 to 9, so 20003 gives "ERR003"; below that the value is
  // hundredths.
  if (quantity == 1) {
    if (a >= 20010) return "ERR00X\t";
    if (a >= 20000) return "ERR00" + std::to_string(a - 20000) + "\t";
    const float eps = static_cast<float>(a * 0.01);
    if (mode == logger::DisplayMode::permittivity) return Format("%2.2f\t", eps);
    // Each product is rounded to float before the subtraction; merging the steps could change the
    // last printed digit. Raw 2500: eps 25, s 5, theta 37.38, printed "37.4".
    const float s = std::sqrt(eps);
    const float theta = s < 6.0f ? static_cast<float>(static_cast<float>(s * 10.64) - 15.82)
                                 : static_cast<float>(static_cast<float>(s * 17.54) - 57.21);
    return Format("%3.1f\t", theta);
  }
  // Tenths with an offset of 2732: raw 2982 prints "25.0".
  if (quantity == 2 || quantity == 4) {
    if (a < 1700 || a > 3800) return "ERR00\t";
    return Format("%3.1f\t", static_cast<float>(static_cast<float>(a - 2732) * 0.1));
  }
  if (quantity == 5) {
    if (a > 21000) return "ERR00\t";
    return Format("%3.1f\t", static_cast<float>(static_cast<float>(a - 10000) * 0.1));
  }
  return std::to_string(a) + "\t";
}

// Null above 5 makes the caller write the number and "C", as in "7C3".
const char* Head(int quantity, logger::DisplayMode mode) {
  static const char* const heads[] = {"", "M", "T", "S", "AUX_T", "AUX_P"};
  if (quantity == 1 && mode == logger::DisplayMode::permittivity) return "E";
  return quantity <= 5 ? heads[quantity] : nullptr;
}

}  // namespace

std::string ExpectedMeasurementFile(const logger::TChannelMasks& head_masks,
                                    const std::vector<const sim::SimSeries*>& series,
                                    logger::DisplayMode mode) {
  std::string file = "  date      time  \t";
  for (int q = 1; q <= 9; ++q)
    for (int b = 0; b < 8; ++b)
      if (head_masks[q - 1] >> b & 1)
        file += (Head(q, mode) ? std::string(Head(q, mode)) : std::to_string(q) + "C") +
                std::to_string(b + 1) + "\t";
  file += "\r\n";
  for (const sim::SimSeries* s : series) {
    for (const sim::SimRecord& record : s->records) {
      file += logger::DeviceTimeToText(record.time) + " \t";
      // Values are stored only for set mask bits, so v advances on these alone.
      std::size_t v = 0;
      for (int q = 1; q <= 9; ++q)
        for (int b = 0; b < 8; ++b)
          if (s->masks[q - 1] >> b & 1 && v < record.values.size())
            file += Field(q, record.values[v++], mode);
      file += "\r\n";
    }
  }
  return file;
}

std::string FileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace testing_support
