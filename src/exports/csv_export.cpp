#include "exports/csv_export.h"

#include "exports/shown_time.h"
#include "logger/measurement_export.h"

namespace exports {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string CsvColumnHead(const Channel& channel, logger::DisplayMode mode) {
  const std::string head = ChannelHead(channel, mode);
  const std::string_view unit = logger::FindQuantityRule(channel.quantity, mode)->unit;
  return unit.empty() ? head : head + " [" + std::string(unit) + "]";
}

std::string CsvHeaderRow(const std::vector<Channel>& channels, logger::DisplayMode mode) {
  std::string row = "time";
  for (const Channel& channel : channels) row += "," + CsvField(CsvColumnHead(channel, mode));
  row += ",errors";
  return row += kLineEnd;
}

std::string CsvRow(const std::vector<Channel>& channels, std::uint32_t time,
                   std::span<const std::uint16_t> words, logger::DisplayMode mode) {
  std::string row = IsoTime(time);
  std::string errors;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    row += ',';
    if (i >= words.size()) continue;
    const Channel& channel = channels[i];
    const std::string text = logger::ValueText(channel.quantity, words[i], mode);
    if (!logger::IsErrorCode(channel.quantity, words[i], mode)) {
      row += text;
      continue;
    }
    if (!errors.empty()) errors += ' ';
    errors += ChannelHead(channel, mode) + "=" + text;
  }
  row += "," + CsvField(errors);
  return row += kLineEnd;
}

bool CsvExport::Open(const std::string& name) {
  // Binary: the line ends are written as CR LF on every system.
  file_.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
  return file_.is_open();
}

void CsvExport::WriteHeadLine(const logger::TChannelMasks& masks) {
  channels_ = Channels(masks);
  file_ << CsvHeaderRow(channels_, mode_);
}

void CsvExport::TimeField(std::uint32_t seconds_since_2000) {
  time_ = seconds_since_2000;
  words_.clear();
}

void CsvExport::ValueField(int /*quantity: the channels of the head give it*/, std::uint16_t word) {
  words_.push_back(word);
}

void CsvExport::EndRow() { file_ << CsvRow(channels_, time_, words_, mode_); }

bool CsvExport::Flush() {
  file_.flush();
  return file_.good();
}

bool CsvExport::Close() {
  if (!file_.is_open()) return true;
  const bool flushed = Flush();
  file_.close();
  return flushed && !file_.fail();
}

}  // namespace exports
