// The measurement file: one tab-separated head line naming the recorded
// channels, then one row per record with its time and its values converted
// to physical values or error codes. Every field ends with a TAB, every line
// with CR LF; numbers have "." as the decimal point whatever the locale.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logger/flash_readout.h"
#include "logger/measurement_quantity.h"
#include "port/clock.h"

namespace logger {

// "%s_%d_%d_%d_%d_%d_%d.txt" from the device text and the local time. The
// device text comes from the bus: every character that is unsafe in a file
// name becomes "_", so the file always lands in the current folder.
std::string MeasurementFileName(std::string_view device_text, const port::LocalDateTime& now);

// The lines and fields, each with its trailing TAB (the head line with its
// line end).
std::string HeadLine(const TChannelMasks& masks, DisplayMode mode);
std::string TimeFieldText(std::uint32_t seconds_since_2000);
std::string ValueFieldText(int quantity, std::uint16_t word, DisplayMode mode);
// A value field's text without its TAB, and whether that text is an error
// code ("ERR003", "ERR00X", "ERR00") rather than a number.
std::string ValueText(int quantity, std::uint16_t word, DisplayMode mode);
bool IsErrorCode(int quantity, std::uint16_t word, DisplayMode mode);

// The value texts of a display mode, each word's made once, the first time
// it is met: a series repeats its words again and again, and making a
// number's text costs far more than a copy.
class ValueTexts {
 public:
  struct Shown {
    std::string_view text;  // valid until the next call of Of
    bool error = false;     // an error code rather than a number
  };

  explicit ValueTexts(DisplayMode mode) : mode_(mode) {}
  Shown Of(int quantity, std::uint16_t word);

 private:
  struct Made {
    std::uint32_t at = 0;
    std::uint8_t size = 0;
    bool made = false;
    bool error = false;
  };

  DisplayMode mode_;
  // Per quantity 1 to 9, each of its 65536 words, empty until the
  // quantity's first word; the texts themselves one after the other.
  std::array<std::vector<Made>, kQuantityCount> words_;
  std::string texts_;
  std::string other_;  // the text of a word of no quantity
};

// The single-precision conversions of the value words: a rule's value of a
// word inside its range, and the rules' values by name.
float ConvertedValue(const QuantityRule& rule, std::uint16_t word);
float Permittivity(std::uint16_t word);
float Moisture(std::uint16_t word);
float TenthsAbove(std::uint16_t word, int offset);  // temperatures, pressure

// The writer of one readout's file, fed by the record walker. Lines are
// buffered; Flush and Close report whether everything reached the file.
// A row reaches the file whole, at its end: a readout that stops inside a
// record leaves no part of it, and a write that fails part-way (a full
// disk) has the file cut back to its last whole line.
class TMeasurementExport final : public TReadoutSink {
 public:
  explicit TMeasurementExport(DisplayMode mode) : mode_(mode), texts_(mode) {}
  ~TMeasurementExport() override;
  TMeasurementExport(const TMeasurementExport&) = delete;
  TMeasurementExport& operator=(const TMeasurementExport&) = delete;

  // Creates the file, or empties an existing one; false if it cannot.
  bool Open(const std::string& name);
  void WriteHeadLine(const TChannelMasks& masks) override;
  void TimeField(std::uint32_t seconds_since_2000) override;
  void ValueField(int quantity, std::uint16_t word) override;
  void EndRow() override;
  // False once a write has failed.
  bool Good() const override { return !failed_; }
  // Why the write failed, in the words of port::WriteErrorText ("disk
  // full"); "" while none has.
  const std::string& Error() const { return error_; }
  bool Flush() override;
  bool Close();

 private:
  void AppendLine(std::string_view line);
  void WriteOut();

  DisplayMode mode_;
  ValueTexts texts_;
  int fd_ = -1;
  bool failed_ = false;
  std::string error_;
  std::int64_t whole_length_ = 0;  // the bytes in the file, whole lines all
  std::string lines_;              // whole lines not yet written
  std::string row_;                // the fields of the row not yet ended
};

}  // namespace logger
