#include "logger/measurement_export.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "logger/clock.h"

namespace logger {
namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr char kTab = '\t';

// Path separators, control characters and the characters that Windows
// refuses in a name.
bool UnsafeInFileName(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
}

// Fixed-point text with `decimals` digits, "." as the decimal point: the
// locale never enters. Widths of the formats ("%3.1f", "%2.2f") are always
// met by a number with that many decimals, so no padding is needed.
std::string Fixed(float value, int decimals) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                    std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

const char* QuantityHead(int quantity, DisplayMode mode) {
  switch (quantity) {
    case 1: return mode == DisplayMode::moisture ? "M" : "E";
    case 2: return "T";
    case 3: return "S";
    case 4: return "AUX_T";
    case 5: return "AUX_P";
    default: return nullptr;
  }
}

std::string MoistureField(std::uint16_t word, DisplayMode mode) {
  if (word >= 20010) return "ERR00X";
  if (word >= 20000) return "ERR00" + std::to_string(word - 20000);
  return mode == DisplayMode::moisture ? Fixed(Moisture(word), 1) : Fixed(Permittivity(word), 2);
}

std::string TemperatureField(std::uint16_t word) {
  if (word < 1700 || word > 3800) return "ERR00";
  return Fixed(TenthsAbove(word, 2732), 1);
}

std::string PressureField(std::uint16_t word) {
  if (word > 21000) return "ERR00";
  return Fixed(TenthsAbove(word, 10000), 1);
}

}  // namespace

std::string MeasurementFileName(std::string_view device_text, const port::LocalDateTime& now) {
  std::string name(device_text);
  for (char& c : name)
    if (UnsafeInFileName(c)) c = '_';
  for (int field : {now.year, now.month, now.day, now.hour, now.minute, now.second})
    name += "_" + std::to_string(field);
  return name + ".txt";
}

std::string HeadLine(const TChannelMasks& masks, DisplayMode mode) {
  std::string line = "  date      time  ";
  line += kTab;
  for (int q = 1; q <= static_cast<int>(kQuantityCount); ++q) {
    const char* head = QuantityHead(q, mode);
    const std::string text = head != nullptr ? head : std::to_string(q) + "C";
    for (int b = 0; b < 8; ++b)
      if (masks[q - 1] >> b & 1) line += text + std::to_string(b + 1) + kTab;
  }
  return line + kLineEnd;
}

std::string TimeFieldText(std::uint32_t seconds_since_2000) {
  return DeviceTimeToText(seconds_since_2000) + " " + kTab;
}

std::string ValueFieldText(int quantity, std::uint16_t word, DisplayMode mode) {
  switch (quantity) {
    case 1: return MoistureField(word, mode) + kTab;
    case 2:
    case 4: return TemperatureField(word) + kTab;
    case 5: return PressureField(word) + kTab;
    default:
      // Conductivity, and quantities 6 to 9, which have no conversion: the
      // bare word.
      return std::to_string(word) + kTab;
  }
}

// Each step is rounded to single precision, as the logger's own display
// computes it.
float Permittivity(std::uint16_t word) { return static_cast<float>(word * 0.01); }

float Moisture(std::uint16_t word) {
  const float s = std::sqrt(Permittivity(word));
  const float product = s < 6.0f ? static_cast<float>(s * 10.64) : static_cast<float>(s * 17.54);
  return s < 6.0f ? static_cast<float>(product - 15.82) : static_cast<float>(product - 57.21);
}

float TenthsAbove(std::uint16_t word, int offset) {
  const auto difference = static_cast<float>(word - offset);
  return static_cast<float>(difference * 0.1);
}

bool TMeasurementExport::Open(const std::string& name) {
  // Binary: the line ends are written as CR LF on every system.
  file_.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
  return file_.is_open();
}

void TMeasurementExport::WriteHeadLine(const TChannelMasks& masks) {
  file_ << HeadLine(masks, mode_);
}

void TMeasurementExport::TimeField(std::uint32_t seconds_since_2000) {
  row_ += TimeFieldText(seconds_since_2000);
}

void TMeasurementExport::ValueField(int quantity, std::uint16_t word) {
  row_ += ValueFieldText(quantity, word, mode_);
}

void TMeasurementExport::EndRow() {
  file_ << row_ << kLineEnd;
  row_.clear();
}

bool TMeasurementExport::Flush() {
  file_.flush();
  return file_.good();
}

bool TMeasurementExport::Close() {
  if (!file_.is_open()) return true;
  const bool flushed = Flush();
  file_.close();
  return flushed && !file_.fail();
}

}  // namespace logger
