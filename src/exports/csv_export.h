// A series as CSV (RFC 4180): UTF-8 without a byte-order mark, comma-
// separated, every line ending with CR LF. One header row: "time", one
// column per channel named by its measurement file head with its unit in
// brackets where one is known ("M1 [%]", "T1 [°C]", "S1"), and "errors".
// One row per record: its time in ISO 8601 as the measurement file shows
// it, each value as the measurement file writes it ("." as the decimal
// point), and in "errors" every channel whose word is an error code, with
// the code ("M3=ERR009 T2=ERR00"); such a channel's own cell stays empty,
// so every value column holds numbers only.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exports/series_channels.h"
#include "logger/flash_readout.h"
#include "logger/measurement_export.h"

namespace exports {

// The field as written: in quotes, its quotes doubled, when it holds a
// comma, a quote or a line break; else as it stands.
std::string CsvField(std::string_view text);

std::string CsvColumnHead(const Channel& channel, logger::DisplayMode mode);

// The header row, with its CR LF.
std::string CsvHeaderRow(const std::vector<Channel>& channels, logger::DisplayMode mode);

// The rows of a series' records, each word's text made once (ValueTexts).
class CsvRows {
 public:
  CsvRows(std::vector<Channel> channels, logger::DisplayMode mode);

  // Appends the row, with its CR LF; `words` are the record's value words,
  // one per channel.
  void Append(std::uint32_t time, std::span<const std::uint16_t> words, std::string& out);

 private:
  std::vector<Channel> channels_;
  std::vector<std::string> heads_;  // "M1", as "errors" names a channel
  logger::ValueTexts texts_;
  std::string errors_;  // of the row being made
};

// The writer of one CSV file, fed as the measurement file's writer is: the
// header row from the masks, then the records. Lines are buffered; Close
// reports whether everything reached the file.
class CsvExport final : public logger::TReadoutSink {
 public:
  explicit CsvExport(logger::DisplayMode mode) : mode_(mode) {}

  // Creates the file, or empties an existing one; false if it cannot.
  bool Open(const std::string& name);
  void WriteHeadLine(const logger::TChannelMasks& masks) override;
  void TimeField(std::uint32_t seconds_since_2000) override;
  void ValueField(int quantity, std::uint16_t word) override;
  void EndRow() override;
  bool Good() const override { return file_.good(); }
  bool Flush() override;
  bool Close();

 private:
  void WriteLines();

  logger::DisplayMode mode_;
  std::ofstream file_;
  std::optional<CsvRows> rows_;
  std::uint32_t time_ = 0;
  std::vector<std::uint16_t> words_;  // of the row not yet ended
  std::string lines_;                 // not yet handed to the file
};

}  // namespace exports
