#include "logger/measurement_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "logger/clock.h"
#include "port/write_error.h"

namespace logger {
namespace {

constexpr const char* kLineEnd = "\r\n";
// Lines gather up to this size before they go to the file in one write.
constexpr std::size_t kWriteSize = 8 * 1024;
constexpr char kTab = '\t';

// Path separators, control characters and the characters that Windows
// refuses in a name.
bool UnsafeInFileName(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
}

// The length of `text` up to the end of its last whole line.
std::size_t WholeLinesLength(std::string_view text) {
  const std::size_t last_line_feed = text.rfind('\n');
  return last_line_feed == std::string_view::npos ? 0 : last_line_feed + 1;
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

// Each step is rounded to single precision, as the logger's own display
// computes it.
float Scaled(std::uint16_t word, int offset, double scale) {
  const auto difference = static_cast<float>(word - offset);
  return static_cast<float>(difference * scale);
}

float MoistureFromPermittivity(float permittivity) {
  const float s = std::sqrt(permittivity);
  const float product = s < 6.0f ? static_cast<float>(s * 10.64) : static_cast<float>(s * 17.54);
  return s < 6.0f ? static_cast<float>(product - 15.82) : static_cast<float>(product - 57.21);
}

constexpr std::string_view kErrorPrefix = "ERR00";

// The numbered codes of the words just above the range, or the rule's one
// error field.
std::string ErrorText(const QuantityRule& rule, std::uint16_t word) {
  const long above = static_cast<long>(word) - rule.highest - 1;
  if (above >= 0 && above < rule.numbered_errors)
    return std::string(kErrorPrefix) + std::to_string(above);
  return std::string(rule.error);
}

bool OutOfRange(const QuantityRule& rule, std::uint16_t word) {
  return word < rule.lowest || word > rule.highest;
}

std::string RuleValueText(const QuantityRule& rule, std::uint16_t word) {
  if (OutOfRange(rule, word)) return ErrorText(rule, word);
  if (rule.conversion == Conversion::bare_word) return std::to_string(word);
  return Fixed(ConvertedValue(rule, word), rule.decimals);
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
    const std::string head(FindQuantityRule(q, mode)->head);
    for (int b = 0; b < 8; ++b)
      if (masks[q - 1] >> b & 1) line += head + std::to_string(b + 1) + kTab;
  }
  return line + kLineEnd;
}

std::string TimeFieldText(std::uint32_t seconds_since_2000) {
  return DeviceTimeToText(seconds_since_2000) + " " + kTab;
}

std::string ValueFieldText(int quantity, std::uint16_t word, DisplayMode mode) {
  return ValueText(quantity, word, mode) + kTab;
}

std::string ValueText(int quantity, std::uint16_t word, DisplayMode mode) {
  const QuantityRule* rule = FindQuantityRule(quantity, mode);
  // The walker gives quantities 1 to 9 only; anything else is a bare word.
  return rule != nullptr ? RuleValueText(*rule, word) : std::to_string(word);
}

ValueTexts::Shown ValueTexts::Of(int quantity, std::uint16_t word) {
  if (quantity < 1 || quantity > static_cast<int>(kQuantityCount)) {
    other_ = ValueText(quantity, word, mode_);
    return {other_, false};
  }
  std::vector<Made>& made = words_[static_cast<std::size_t>(quantity - 1)];
  if (made.empty()) made.resize(std::size_t{1} << 16);
  Made& one = made[word];
  if (!one.made) {
    const std::string text = ValueText(quantity, word, mode_);
    one = {static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint8_t>(text.size()), true,
           IsErrorCode(quantity, word, mode_)};
    texts_ += text;
  }
  return {std::string_view(texts_).substr(one.at, one.size), one.error};
}

bool IsErrorCode(int quantity, std::uint16_t word, DisplayMode mode) {
  const QuantityRule* rule = FindQuantityRule(quantity, mode);
  return rule != nullptr && OutOfRange(*rule, word);
}

float ConvertedValue(const QuantityRule& rule, std::uint16_t word) {
  const float scaled = Scaled(word, rule.offset, rule.scale);
  return rule.conversion == Conversion::moisture ? MoistureFromPermittivity(scaled) : scaled;
}

float Permittivity(std::uint16_t word) {
  return ConvertedValue(*FindQuantityRule(1, DisplayMode::permittivity), word);
}

float Moisture(std::uint16_t word) {
  return ConvertedValue(*FindQuantityRule(1, DisplayMode::moisture), word);
}

float TenthsAbove(std::uint16_t word, int offset) { return Scaled(word, offset, 0.1); }

TMeasurementExport::~TMeasurementExport() { Close(); }

bool TMeasurementExport::Open(const std::string& name) {
  fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

void TMeasurementExport::WriteHeadLine(const TChannelMasks& masks) {
  AppendLine(HeadLine(masks, mode_));
}

void TMeasurementExport::TimeField(std::uint32_t seconds_since_2000) {
  row_ += TimeFieldText(seconds_since_2000);
}

void TMeasurementExport::ValueField(int quantity, std::uint16_t word) {
  row_ += texts_.Of(quantity, word).text;
  row_ += kTab;
}

void TMeasurementExport::EndRow() {
  row_ += kLineEnd;
  AppendLine(row_);
  row_.clear();
}

void TMeasurementExport::AppendLine(std::string_view line) {
  if (failed_) return;
  // A line for a file that is not open is lost: that is a failed write too.
  if (fd_ < 0) {
    failed_ = true;
    error_ = "the file is not open";
    return;
  }
  lines_ += line;
  if (lines_.size() >= kWriteSize) WriteOut();
}

void TMeasurementExport::WriteOut() {
  std::size_t written = 0;
  while (written < lines_.size()) {
    const ssize_t n = ::write(fd_, lines_.data() + written, lines_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? port::WriteErrorText(errno) : "the file takes no more bytes";
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (written < lines_.size()) {
    // The lines that reached the file whole stay; the cut one goes. A
    // device has nothing to cut, so the truncation may fail there.
    failed_ = true;
    written = WholeLinesLength(std::string_view(lines_).substr(0, written));
    whole_length_ += static_cast<std::int64_t>(written);
    if (::ftruncate(fd_, static_cast<off_t>(whole_length_)) != 0) {
      // Nothing more to do: the readout already ends with its error.
    }
  } else {
    whole_length_ += static_cast<std::int64_t>(written);
  }
  lines_.clear();
}

bool TMeasurementExport::Flush() {
  if (!failed_ && fd_ >= 0 && !lines_.empty()) WriteOut();
  return !failed_;
}

bool TMeasurementExport::Close() {
  if (fd_ < 0) return true;
  const bool flushed = Flush();
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  return flushed && closed;
}

}  // namespace logger
