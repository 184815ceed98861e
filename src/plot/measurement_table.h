// A measurement file as read back: the channels of its head line, one time
// per record and, per channel, one reading per record. Readings are kept in
// columns so that a chart can take a channel whole, and compactly, so that a
// file of half a million records takes less memory than its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plot {

// What a channel measures, by the head of its quantity.
enum class Quantity : std::uint8_t {
  kMoisture,        // M: quantity 1 in moisture mode
  kPermittivity,    // E: quantity 1 in permittivity mode
  kTemperature,     // T
  kConductivity,    // S
  kAuxTemperature,  // AUX_T
  kAuxPressure,     // AUX_P
  kQuantity6,       // 6C .. 9C: columns without a conversion of their own
  kQuantity7,
  kQuantity8,
  kQuantity9,
};

// A channel of the head line, e.g. "M3": quantity moisture, channel 3.
struct ChannelHead {
  std::string text;
  Quantity quantity = Quantity::kMoisture;
  int channel = 1;  // 1 to 8
  friend bool operator==(const ChannelHead&, const ChannelHead&) = default;
};

// An error code that stands in a value field in place of a number.
enum class ErrorMark : std::uint8_t {
  kNone,
  kErr000,
  kErr001,
  kErr002,
  kErr003,
  kErr004,
  kErr005,
  kErr006,
  kErr007,
  kErr008,
  kErr009,
  kErr00X,  // quantity 1, any word from 20010 on
  kErr00,   // temperature or pressure out of range
};

// The field text of a mark: "ERR003", "ERR00X", "ERR00"; "" for none.
std::string_view ErrorMarkText(ErrorMark mark);

// One value field: a number, or an error mark in its place.
struct Reading {
  float value = 0.0f;
  ErrorMark error = ErrorMark::kNone;
  bool IsError() const { return error != ErrorMark::kNone; }
  friend bool operator==(const Reading&, const Reading&) = default;
};

// The time field as written: the local calendar time with the summer hour
// already added. `seconds` counts the written calendar time from
// 1970-01-01 0:0:0 with no time zone applied, so rows compare and subtract
// as the file shows them.
struct RowTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::int64_t seconds = 0;
  friend bool operator==(const RowTime&, const RowTime&) = default;
};

// The logger's calendar, which wrote the file: 2000 to 2136, every year
// divisible by four a leap year (it agrees with the civil one up to
// 2100-02-28). The time with its count, or nullopt if there is no such time.
std::optional<RowTime> CalendarTime(int year, int month, int day, int hour, int minute, int second);
// The calendar time of a count that CalendarTime gave.
RowTime RowTimeAt(std::int64_t seconds);

// A row's time as a count (see RowTime); the calendar fields are worked out
// when asked for, so a full flash's times take 8 bytes a row.
class RowTimes {
 public:
  std::size_t size() const { return seconds_.size(); }
  bool empty() const { return seconds_.empty(); }
  RowTime operator[](std::size_t row) const { return RowTimeAt(seconds_[row]); }
  RowTime front() const { return (*this)[0]; }
  RowTime back() const { return (*this)[size() - 1]; }
  std::span<const std::int64_t> Seconds() const { return seconds_; }

  void Reserve(std::size_t rows) { seconds_.reserve(rows); }
  void Append(std::int64_t seconds) { seconds_.push_back(seconds); }
  friend bool operator==(const RowTimes&, const RowTimes&) = default;

 private:
  std::vector<std::int64_t> seconds_;
};

// An error code in a channel, by row.
struct RowError {
  std::size_t row = 0;
  ErrorMark error = ErrorMark::kNone;
  friend bool operator==(const RowError&, const RowError&) = default;
};

// One channel's readings, compactly: a float per row, NaN where the field
// holds an error code (no number read from a file is NaN), and the codes
// apart, ascending by row: a probe fails now and then, not in every row.
class ChannelColumn {
 public:
  std::size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  Reading operator[](std::size_t row) const;
  // NaN: an error code, see Errors().
  std::span<const float> Values() const { return values_; }
  const std::vector<RowError>& Errors() const { return errors_; }

  void Reserve(std::size_t rows) { values_.reserve(rows); }
  void Append(const Reading& reading);
  friend bool operator==(const ChannelColumn& a, const ChannelColumn& b);

 private:
  std::vector<float> values_;
  std::vector<RowError> errors_;
};

// Rows whose number of value fields differs from the head line's: a readout
// that ran on into a series with another channel layout, or a cut row.
// Their channels are unknown, so they are counted, not read.
struct OtherRows {
  std::size_t values = 0;  // complete value fields per row
  bool cut = false;        // the line stops inside a field (no closing TAB)
  std::size_t rows = 0;
  std::size_t first_line = 0;  // line numbers from 1, the head line being 1
  std::size_t last_line = 0;
};

// A line that is not a row of the file, with why.
struct BadLine {
  std::size_t line = 0;
  std::string reason;
};

struct MeasurementTable {
  std::vector<ChannelHead> heads;
  RowTimes times;                      // one per row
  std::vector<ChannelColumn> columns;  // columns[channel][row]
  std::vector<OtherRows> other_rows;   // in the order first met
  std::vector<BadLine> bad_lines;      // the first kMaxBadLinesKept
  std::size_t bad_line_count = 0;      // all of them
  static constexpr std::size_t kMaxBadLinesKept = 20;

  std::size_t RowCount() const { return times.size(); }
};

// Error marks in one channel's readings.
std::size_t CountErrors(const ChannelColumn& column);

}  // namespace plot
