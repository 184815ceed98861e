// A logger's and a station's CSV: the columns, time_utc, the logger column,
// the union of channels with empty cells, the errors column, the qc column.
#include "formats/csv_table.h"

#include <gtest/gtest.h>

#include "logger/utc_time.h"
#include "record_fixture.h"

namespace {

using formats_test::Cells;
using formats_test::kAbsent;
using quality::Flag;
constexpr auto Bit = quality::BitOf;

TEST(CsvTable, StationRowsNameTheLoggerAndLeaveChannelsItLacksEmpty) {
  const formats::ExportMetadata station = formats_test::Station();
  const formats::CsvTable table(station);
  EXPECT_EQ(table.HeaderRow(), "logger,time,time_utc,M1 [%],M2 [%],T1 [\u00B0C],errors,qc\r\n");
  const std::int64_t utc = logger::UtcSeconds({2026, 5, 1, 6, 0, 0});
  // Standard time +01:00: the logger counts 07:00, and shows 08:00 in May.
  const std::uint32_t count = static_cast<std::uint32_t>(utc - 946684800 + 3600);
  const struct {
    const char* name;
    std::size_t logger;
    std::vector<std::uint32_t> words;
    const char* row;
    std::vector<quality::Flags> flags = {};  // per channel; none: none flagged
  } cases[] = {
      {"values",
       0,
       {3600, 8000, 2932},
       "T12345FE,2026-05-01T08:00:00,2026-05-01T06:00:00Z,48.0,99.7,20.0,,\r\n"},
      {"error codes",
       0,
       {20003, 100, 3801},
       "T12345FE,2026-05-01T08:00:00,2026-05-01T06:00:00Z,,-5.2,,M1=ERR003 T1=ERR00,\r\n"},
      {"flags, each with its channel, error codes left to the errors column",
       0,
       {20003, 8000, 2932},
       "T12345FE,2026-05-01T08:00:00,2026-05-01T06:00:00Z,,99.7,20.0,M1=ERR003,"
       "M1:manual|M2:range_high|M2:spike|T1:time_not_increasing\r\n",
       {Bit(Flag::error_code) | Bit(Flag::manual), Bit(Flag::range_high) | Bit(Flag::spike),
        Bit(Flag::time_not_increasing)}},
      {"a channel the series lacks",
       0,
       {3600, kAbsent, 2932},
       "T12345FE,2026-05-01T08:00:00,2026-05-01T06:00:00Z,48.0,,20.0,,\r\n"},
      {"the other logger", 1, {2832}, "T2,2026-05-01T08:00:00,2026-05-01T06:00:00Z,,,10.0,,\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto cells = Cells(station.loggers[c.logger].channels, c.words);
    std::string row;
    const std::vector<quality::Flags> flags =
        c.flags.empty() ? std::vector<quality::Flags>(cells.size(), 0) : c.flags;
    table.AppendRow({c.logger, utc, count, cells}, flags, row);
    EXPECT_EQ(row, c.row);
  }
}

TEST(CsvTable, ALoggersCsvHasNoLoggerColumn) {
  formats::ExportMetadata one = formats_test::Station();
  one.of_station = false;
  one.loggers.pop_back();
  const formats::CsvTable table(one);
  EXPECT_EQ(table.HeaderRow(), "time,time_utc,M1 [%],M2 [%],T1 [\u00B0C],errors,qc\r\n");
  std::string row;
  const std::vector<quality::Flags> flags = {Bit(Flag::error_code), 0, Bit(Flag::error_code)};
  table.AppendRow({0, 0, 0, Cells(one.loggers[0].channels, {20010, 3600, 1699})}, flags, row);
  EXPECT_EQ(row, "2000-01-01T00:00:00,1970-01-01T00:00:00Z,,48.0,,M1=ERR00X T1=ERR00,\r\n");
}

}  // namespace
