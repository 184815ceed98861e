#include "plot/measurement_reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace plot {
namespace {

constexpr std::string_view kDateTimeHead = "  date      time  ";

struct QuantityHead {
  std::string_view text;
  Quantity quantity;
};
// The head of each quantity; a channel head is one of these and the
// channel's number, 1 to 8.
constexpr QuantityHead kQuantityHeads[] = {
    {"M", Quantity::kMoisture},        {"E", Quantity::kPermittivity},
    {"T", Quantity::kTemperature},     {"S", Quantity::kConductivity},
    {"AUX_T", Quantity::kAuxTemperature}, {"AUX_P", Quantity::kAuxPressure},
    {"6C", Quantity::kQuantity6},      {"7C", Quantity::kQuantity7},
    {"8C", Quantity::kQuantity8},      {"9C", Quantity::kQuantity9},
};

// The logger's calendar: every year divisible by four is a leap year (it
// agrees with the civil one up to 2100-02-28, and it is what wrote the file).
constexpr int kFirstYear = 2000;
constexpr int kLastYear = 2136;
constexpr std::int64_t kDaysFrom1970To2000 = 10957;

int DaysInMonth(int year, int month) {
  static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && year % 4 == 0 ? 29 : kLengths[month - 1];
}

std::int64_t DaysSince2000(int year, int month, int day) {
  const int y = year - kFirstYear;
  std::int64_t days = 365LL * y + (y + 3) / 4;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day - 1;
}

// Reads one to nine decimal digits at `p`; advances it.
bool ReadNumber(const char*& p, const char* end, int& value) {
  const char* start = p;
  int v = 0;
  while (p < end && *p >= '0' && *p <= '9' && p - start < 9) v = v * 10 + (*p++ - '0');
  value = v;
  return p > start;
}

bool Expect(const char*& p, const char* end, std::string_view text) {
  if (static_cast<std::size_t>(end - p) < text.size() || std::memcmp(p, text.data(), text.size()) != 0)
    return false;
  p += text.size();
  return true;
}

std::string_view ChompLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The head line: the date and time head, then channel heads, each closed by
// a TAB. Returns the failure, or "" on success.
std::string ParseHeadLine(std::string_view line, std::vector<ChannelHead>& heads) {
  if (line.substr(0, kDateTimeHead.size() + 1) != std::string(kDateTimeHead) + '\t')
    return "this is not a measurement file: its first line is not the head line "
           "\"  date      time  \" with the channel names";
  line.remove_prefix(kDateTimeHead.size() + 1);
  while (!line.empty()) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
      return "this is not a measurement file: its head line does not end with a TAB";
    const std::string_view text = line.substr(0, tab);
    auto head = ParseChannelHead(text);
    if (!head)
      return "this is not a measurement file: its head line names an unknown channel \"" +
             std::string(text) + "\"";
    heads.push_back(std::move(*head));
    line.remove_prefix(tab + 1);
  }
  return "";
}

void CountOtherRow(MeasurementTable& table, std::size_t values, bool cut, std::size_t line) {
  for (auto& group : table.other_rows) {
    if (group.values == values && group.cut == cut) {
      ++group.rows;
      group.last_line = line;
      return;
    }
  }
  table.other_rows.push_back({values, cut, 1, line, line});
}

void AddBadLine(MeasurementTable& table, std::size_t line, std::string reason) {
  if (table.bad_lines.size() < MeasurementTable::kMaxBadLinesKept)
    table.bad_lines.push_back({line, std::move(reason)});
  ++table.bad_line_count;
}

// One line after the head line: a row of the head's layout goes into the
// table; anything else is counted or reported.
void ReadRow(std::string_view line, std::size_t line_number, MeasurementTable& table,
             std::vector<Reading>& scratch) {
  const std::size_t time_end = line.find('\t');
  const auto time = time_end == std::string_view::npos ? std::nullopt
                                                        : ParseRowTime(line.substr(0, time_end));
  if (!time) {
    AddBadLine(table, line_number, "no time field");
    return;
  }
  const std::string_view values = line.substr(time_end + 1);
  const auto tabs = static_cast<std::size_t>(std::count(values.begin(), values.end(), '\t'));
  const bool cut = !values.empty() && values.back() != '\t';
  if (cut || tabs != table.heads.size()) {
    CountOtherRow(table, tabs, cut, line_number);
    return;
  }
  scratch.clear();
  std::size_t start = 0;
  for (std::size_t c = 0; c < table.heads.size(); ++c) {
    const std::size_t tab = values.find('\t', start);
    const std::string_view field = values.substr(start, tab - start);
    auto reading = ParseValueField(field);
    if (!reading) {
      AddBadLine(table, line_number,
                 "the field of " + table.heads[c].text + " is neither a number nor an error code: \"" +
                     std::string(field) + "\"");
      return;
    }
    scratch.push_back(*reading);
    start = tab + 1;
  }
  table.times.push_back(*time);
  for (std::size_t c = 0; c < scratch.size(); ++c) table.columns[c].push_back(scratch[c]);
}

}  // namespace

std::optional<ChannelHead> ParseChannelHead(std::string_view text) {
  for (const auto& q : kQuantityHeads) {
    if (text.size() == q.text.size() + 1 && text.substr(0, q.text.size()) == q.text) {
      const char digit = text.back();
      if (digit < '1' || digit > '8') return std::nullopt;
      return ChannelHead{std::string(text), q.quantity, digit - '0'};
    }
  }
  return std::nullopt;
}

std::optional<RowTime> ParseRowTime(std::string_view field) {
  const char* p = field.data();
  const char* end = p + field.size();
  RowTime t;
  if (!(ReadNumber(p, end, t.year) && Expect(p, end, "-") && ReadNumber(p, end, t.month) &&
        Expect(p, end, "-") && ReadNumber(p, end, t.day) && Expect(p, end, "  ") &&
        ReadNumber(p, end, t.hour) && Expect(p, end, ":") && ReadNumber(p, end, t.minute) &&
        Expect(p, end, ":") && ReadNumber(p, end, t.second) && Expect(p, end, " ") && p == end))
    return std::nullopt;
  if (t.year < kFirstYear || t.year > kLastYear || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59)
    return std::nullopt;
  const std::int64_t days = kDaysFrom1970To2000 + DaysSince2000(t.year, t.month, t.day);
  t.seconds = ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
  return t;
}

std::optional<Reading> ParseValueField(std::string_view field) {
  constexpr std::string_view kErr = "ERR00";
  if (field.substr(0, kErr.size()) == kErr) {
    if (field.size() == kErr.size()) return Reading{0.0f, ErrorMark::kErr00};
    if (field.size() != kErr.size() + 1) return std::nullopt;
    const char c = field.back();
    if (c == 'X') return Reading{0.0f, ErrorMark::kErr00X};
    if (c < '0' || c > '9') return std::nullopt;
    return Reading{0.0f, static_cast<ErrorMark>(static_cast<int>(ErrorMark::kErr000) + (c - '0'))};
  }
  // Only what the writer prints: an optional "-", digits, an optional
  // fraction; no blanks, signs, exponents, "inf" or "nan".
  const std::size_t digits_at = !field.empty() && field[0] == '-' ? 1 : 0;
  if (field.size() <= digits_at || field[digits_at] < '0' || field[digits_at] > '9')
    return std::nullopt;
  Reading reading;
  const auto [ptr, ec] =
      std::from_chars(field.data(), field.data() + field.size(), reading.value, std::chars_format::fixed);
  if (ec != std::errc() || ptr != field.data() + field.size()) return std::nullopt;
  return reading;
}

ReadResult ParseMeasurementFile(std::string_view text) {
  ReadResult result;
  if (text.empty()) {
    result.failure = "the file is empty";
    return result;
  }
  std::size_t line_start = 0;
  std::size_t line_number = 0;
  std::vector<Reading> scratch;
  while (line_start < text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    const std::string_view line = ChompLineEnd(text.substr(line_start, line_end - line_start));
    ++line_number;
    if (line_number == 1) {
      result.failure = ParseHeadLine(line, result.table.heads);
      if (!result.failure.empty()) return result;
      result.table.columns.resize(result.table.heads.size());
    } else {
      ReadRow(line, line_number, result.table, scratch);
    }
    line_start = line_end + 1;
  }
  result.ok = true;
  return result;
}

ReadResult ReadMeasurementFile(const std::string& path) {
  ReadResult result;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    result.failure = "cannot open " + path + ": " + std::strerror(errno);
    return result;
  }
  std::string text;
  char buffer[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, n);
  if (std::ferror(file.get())) {
    result.failure = "cannot read " + path + ": " + std::strerror(errno);
    return result;
  }
  result = ParseMeasurementFile(text);
  if (!result.ok) result.failure = path + ": " + result.failure;
  return result;
}

}  // namespace plot
