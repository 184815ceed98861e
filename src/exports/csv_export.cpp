#include "exports/csv_export.h"

#include "exports/shown_time.h"
#include "logger/measurement_export.h"

namespace exports {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Rows gather up to this size before they go to the file in one write.
constexpr std::size_t kWriteSize = 64 * 1024;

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

CsvRows::CsvRows(std::vector<Channel> channels, logger::DisplayMode mode)
    : channels_(std::move(channels)), texts_(mode) {
  for (const Channel& channel : channels_) heads_.push_back(ChannelHead(channel, mode));
}

void CsvRows::Append(std::uint32_t time, std::span<const std::uint16_t> words, std::string& out) {
  out += IsoTime(time);
  errors_.clear();
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    out += ',';
    if (i >= words.size()) continue;
    const logger::ValueTexts::Shown shown = texts_.Of(channels_[i].quantity, words[i]);
    if (!shown.error) {
      out += shown.text;
      continue;
    }
    if (!errors_.empty()) errors_ += ' ';
    errors_ += heads_[i];
    errors_ += '=';
    errors_ += shown.text;
  }
  out += ',';
  out += CsvField(errors_);
  out += kLineEnd;
}

bool CsvExport::Open(const std::string& name) {
  // Binary: the line ends are written as CR LF on every system.
  file_.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
  return file_.is_open();
}

void CsvExport::WriteHeadLine(const logger::TChannelMasks& masks) {
  const std::vector<Channel> channels = Channels(masks);
  lines_ += CsvHeaderRow(channels, mode_);
  rows_.emplace(channels, mode_);
}

void CsvExport::TimeField(std::uint32_t seconds_since_2000) {
  time_ = seconds_since_2000;
  words_.clear();
}

void CsvExport::ValueField(int /*quantity: the channels of the head give it*/, std::uint16_t word) {
  words_.push_back(word);
}

void CsvExport::EndRow() {
  rows_->Append(time_, words_, lines_);
  if (lines_.size() >= kWriteSize) WriteLines();
}

void CsvExport::WriteLines() {
  file_.write(lines_.data(), static_cast<std::streamsize>(lines_.size()));
  lines_.clear();
}

bool CsvExport::Flush() {
  WriteLines();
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
