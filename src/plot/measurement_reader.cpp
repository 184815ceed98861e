#include "plot/measurement_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace plot {
namespace {

constexpr std::string_view kDateTimeHead = "  date      time  ";
constexpr std::size_t kReadPiece = 1 << 20;

struct QuantityHead {
  std::string_view text;
  Quantity quantity;
};
// The head of each quantity; a channel head is one of these and the
// channel's number, 1 to 8.
constexpr QuantityHead kQuantityHeads[] = {
    {"M", Quantity::kMoisture},           {"E", Quantity::kPermittivity},
    {"T", Quantity::kTemperature},        {"S", Quantity::kConductivity},
    {"AUX_T", Quantity::kAuxTemperature}, {"AUX_P", Quantity::kAuxPressure},
    {"6C", Quantity::kQuantity6},         {"7C", Quantity::kQuantity7},
    {"8C", Quantity::kQuantity8},         {"9C", Quantity::kQuantity9},
};

// Reads one to nine decimal digits at `p`; advances it.
bool ReadNumber(const char*& p, const char* end, int& value) {
  const char* start = p;
  int v = 0;
  while (p < end && *p >= '0' && *p <= '9' && p - start < 9) v = v * 10 + (*p++ - '0');
  value = v;
  return p > start;
}

bool Expect(const char*& p, const char* end, std::string_view text) {
  if (static_cast<std::size_t>(end - p) < text.size() ||
      std::memcmp(p, text.data(), text.size()) != 0)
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
  const auto time =
      time_end == std::string_view::npos ? std::nullopt : ParseRowTime(line.substr(0, time_end));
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
                 "the field of " + table.heads[c].text +
                     " is neither a number nor an error code: \"" + std::string(field) + "\"");
      return;
    }
    scratch.push_back(*reading);
    start = tab + 1;
  }
  table.times.Append(time->seconds);
  for (std::size_t c = 0; c < scratch.size(); ++c) table.columns[c].Append(scratch[c]);
}

// Takes the text in pieces of any size and reads it line by line; a line
// cut by the end of a piece waits for the next.
class TableReader {
 public:
  // `lines`: at most as many lines as the text has, to lay out the columns.
  explicit TableReader(std::size_t lines) : rows_expected_(lines > 0 ? lines - 1 : 0) {}

  void Take(std::string_view piece) {
    if (!result_.failure.empty()) return;
    any_text_ = any_text_ || !piece.empty();
    while (!piece.empty()) {
      const std::size_t line_end = piece.find('\n');
      if (line_end == std::string_view::npos) {
        pending_.append(piece);
        return;
      }
      if (pending_.empty()) {
        Line(piece.substr(0, line_end));
      } else {
        pending_.append(piece.substr(0, line_end));
        Line(pending_);
        pending_.clear();
      }
      piece.remove_prefix(line_end + 1);
    }
  }

  ReadResult Finish() {
    if (!any_text_) result_.failure = "the file is empty";
    if (result_.failure.empty() && !pending_.empty()) Line(pending_);
    result_.ok = result_.failure.empty();
    return std::move(result_);
  }

 private:
  void Line(std::string_view text) {
    if (!result_.failure.empty()) return;
    const std::string_view line = ChompLineEnd(text);
    ++line_number_;
    MeasurementTable& table = result_.table;
    if (line_number_ > 1) {
      ReadRow(line, line_number_, table, scratch_);
      return;
    }
    result_.failure = ParseHeadLine(line, table.heads);
    table.columns.resize(table.heads.size());
    table.times.Reserve(rows_expected_);
    for (auto& column : table.columns) column.Reserve(rows_expected_);
  }

  std::size_t rows_expected_;
  ReadResult result_;
  std::string pending_;
  std::vector<Reading> scratch_;
  std::size_t line_number_ = 0;
  bool any_text_ = false;
};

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
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!(ReadNumber(p, end, year) && Expect(p, end, "-") && ReadNumber(p, end, month) &&
        Expect(p, end, "-") && ReadNumber(p, end, day) && Expect(p, end, "  ") &&
        ReadNumber(p, end, hour) && Expect(p, end, ":") && ReadNumber(p, end, minute) &&
        Expect(p, end, ":") && ReadNumber(p, end, second) && Expect(p, end, " ") && p == end))
    return std::nullopt;
  return CalendarTime(year, month, day, hour, minute, second);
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
  const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), reading.value,
                                         std::chars_format::fixed);
  if (ec != std::errc() || ptr != field.data() + field.size()) return std::nullopt;
  return reading;
}

ReadResult ParseMeasurementFile(std::string_view text) {
  TableReader reader(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  reader.Take(text);
  return reader.Finish();
}

ReadResult ReadMeasurementFile(const std::string& path) {
  const auto failed = [&path](const char* what) {
    ReadResult result;
    result.failure = std::string(what) + " " + path + ": " + std::strerror(errno);
    return result;
  };
  // O_NONBLOCK so that a FIFO without a writer does not hold the open; only
  // a regular file has an end to read to.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failed("cannot open");
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    ReadResult result;
    result.failure = "cannot open " + path + ": it is not a regular file";
    return result;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
  if (!file) {
    ::close(fd);
    return failed("cannot open");
  }
  // Once through for the number of lines, so that the columns are laid out
  // once at their size; then the rows, a piece of the file at a time: the
  // text is never held whole.
  std::vector<char> buffer(kReadPiece);
  std::size_t lines = 1;
  for (std::size_t n = 0; (n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0;)
    lines += static_cast<std::size_t>(std::count(buffer.data(), buffer.data() + n, '\n'));
  if (std::ferror(file.get()) || std::fseek(file.get(), 0, SEEK_SET) != 0)
    return failed("cannot read");
  TableReader reader(lines);
  for (std::size_t n = 0; (n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0;)
    reader.Take(std::string_view(buffer.data(), n));
  if (std::ferror(file.get())) return failed("cannot read");
  ReadResult result = reader.Finish();
  if (!result.ok) result.failure = path + ": " + result.failure;
  return result;
}

}  // namespace plot
