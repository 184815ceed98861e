// The CSV form of a series: its header row, its rows with values as the
// measurement file writes them, the error codes moved to "errors", and
// the RFC 4180 field rule.
#include "exports/csv_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using exports::Channels;
using exports::CsvField;
using exports::CsvHeaderRow;
using exports::CsvRows;
using logger::DisplayMode;

// One mask per quantity, where bit n-1 selects channel n. 0x0F gives channels 1 to 4, 0x03 gives 1
// and 2, and 0x01 gives only 1, so this set makes 4+4+2+2+1 = 13 channel columns between "time"
// and "errors".
constexpr archive::ChannelMasks kFiveQuantities{0x0F, 0x0F, 0x03, 0x03, 0x01, 0, 0, 0, 0};

// The display mode changes only the first quantity's head: moisture writes "M1 [%]", permittivity
// a bare "E1". In the sparse masks 0x81 sets bits 0 and 7 and so gives T1 and T8, while 0x40 gives
// AUX_P7. The sixth to ninth quantities have no name, so their head is the quantity's number, "C"
// and the channel.
TEST(CsvExport, HeaderNamesEachChannelByItsHeadWithItsUnitWhereOneIsKnown) {
  const struct {
    const char* name;
    archive::ChannelMasks masks;
    DisplayMode mode;
    const char* header;
  } cases[] = {
      {"all five quantities", kFiveQuantities, DisplayMode::moisture,
       "time,M1 [%],M2 [%],M3 [%],M4 [%],T1 [°C],T2 [°C],T3 [°C],T4 [°C],S1,S2,"
       "AUX_T1 [°C],AUX_T2 [°C],AUX_P1,errors\r\n"},
      {"permittivity is bare",
       {0x05, 0, 0, 0, 0, 0, 0, 0, 0},
       DisplayMode::permittivity,
       "time,E1,E3,errors\r\n"},
      {"channels in bit order",
       {0, 0x81, 0, 0, 0x40, 0, 0, 0, 0},
       DisplayMode::moisture,
       "time,T1 [°C],T8 [°C],AUX_P7,errors\r\n"},
      {"quantities without a conversion",
       {0, 0, 0, 0, 0, 0x01, 0, 0, 0x02},
       DisplayMode::moisture,
       "time,6C1,9C2,errors\r\n"},
      {"no channel", {}, DisplayMode::moisture, "time,errors\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CsvHeaderRow(Channels(c.masks), c.mode), c.header);
  }
}

// A word outside its quantity's range leaves its own field empty, so the columns stay aligned, and
// puts "head=code" into "errors", with a space between codes. Temperature is (word - 2732) / 10:
// 1700 gives -103.2 and 3800 gives 106.8, while 1699 and 3801 are the first words past either end.
TEST(CsvExport, RowsCarryTheFilesValuesAndMoveEveryErrorCodeToErrors) {
  const struct {
    const char* name;
    archive::ChannelMasks masks;
    // Seconds from 2000-01-01T00:00:00. 196653601 is 2276 days and 7201 seconds, 02:00:01 on 26
    // March 2006, which the row shows as 03:00:01 because summer time has begun.
    std::uint32_t time;
    // One word for each set mask bit, quantity by quantity and from the lowest bit up.
    std::vector<std::uint16_t> words;
    DisplayMode mode;
    const char* row;
  } cases[] = {
      {"values of each quantity",
       {0x01, 0x01, 0x01, 0x01, 0x01, 0, 0, 0, 0},
       195998400,
       {8000, 2732, 65535, 1700, 0},
       DisplayMode::moisture,
       "2006-03-18T12:00:00,99.7,0.0,65535,-103.2,-1000.0,\r\n"},
      {"moisture curve on both sides of 6",
       {0x03, 0, 0, 0, 0, 0, 0, 0, 0},
       195998400,
       {100, 3600},
       DisplayMode::moisture,
       "2006-03-18T12:00:00,-5.2,48.0,\r\n"},
      {"permittivity",
       {0x01, 0, 0, 0, 0, 0, 0, 0, 0},
       195998400,
       {8000},
       DisplayMode::permittivity,
       "2006-03-18T12:00:00,80.00,\r\n"},
      {"codes in channel order",
       {0x07, 0x03, 0, 0, 0, 0, 0, 0, 0},
       195998400,
       {100, 3600, 20009, 2732, 3801},
       DisplayMode::moisture,
       "2006-03-18T12:00:00,-5.2,48.0,,0.0,,M3=ERR009 T2=ERR00\r\n"},
      {"the moisture code past the numbered ones",
       {0x01, 0, 0, 0, 0, 0, 0, 0, 0},
       195998400,
       {20010},
       DisplayMode::moisture,
       "2006-03-18T12:00:00,,M1=ERR00X\r\n"},
      {"a code under the permittivity head",
       {0x02, 0, 0, 0, 0, 0, 0, 0, 0},
       195998400,
       {20003},
       DisplayMode::permittivity,
       "2006-03-18T12:00:00,,E2=ERR003\r\n"},
      {"temperature below its range",
       {0, 0x01, 0, 0x01, 0, 0, 0, 0, 0},
       195998400,
       {1699, 3800},
       DisplayMode::moisture,
       "2006-03-18T12:00:00,,106.8,T1=ERR00\r\n"},
      {"pressure above its range",
       {0, 0, 0, 0, 0x01, 0, 0, 0, 0},
       195998400,
       {21001},
       DisplayMode::moisture,
       "2006-03-18T12:00:00,,AUX_P1=ERR00\r\n"},
      {"bare words",
       {0, 0, 0, 0, 0, 0x01, 0, 0, 0x80},
       195998400,
       {0, 65535},
       DisplayMode::moisture,
       "2006-03-18T12:00:00,0,65535,\r\n"},
      {"summer time shown",
       {0x01, 0, 0, 0, 0, 0, 0, 0, 0},
       196653601,
       {8000},
       DisplayMode::moisture,
       "2006-03-26T03:00:01,99.7,\r\n"},
      {"no channel", {}, 0, {}, DisplayMode::moisture, "2000-01-01T00:00:00,\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string row;
    // A new CsvRows for each case keeps word texts met in one case out of the next, where the mode
    // may differ.
    CsvRows(Channels(c.masks), c.mode).Append(c.time, c.words, row);
    EXPECT_EQ(row, c.row);
  }
}

// The rows of one series share the text of each word: a word met again, in
// the same channel or another of its quantity, is written as the first time.
TEST(CsvExport, RowsOfASeriesRepeatTheTextOfAWordMetBefore) {
  // Two moisture channels and one temperature channel, so a full record has three words.
  CsvRows rows(Channels({0x03, 0x01, 0, 0, 0, 0, 0, 0, 0}), DisplayMode::moisture);
  const std::uint16_t first[] = {3600, 20009, 2732};
  // The moisture words of the first row with their channels swapped: 20009 must now be reported as
  // M1, not M2, so a remembered text must not carry the channel's head.
  const std::uint16_t second[] = {20009, 3600, 3801};
  // One word short: the temperature field stays empty and no error is listed for it.
  const std::uint16_t third[] = {3600, 3600};
  std::string written;
  // Append adds to the end of the string, so the three rows build up in one text.
  rows.Append(195998400, first, written);
  rows.Append(195998401, second, written);
  rows.Append(195998402, third, written);
  EXPECT_EQ(written,
            "2006-03-18T12:00:00,48.0,,0.0,M2=ERR009\r\n"
            "2006-03-18T12:00:01,,48.0,,M1=ERR009 T1=ERR00\r\n"
            "2006-03-18T12:00:02,48.0,48.0,,\r\n");
}

// A comma, a double quote or a line break makes a field quoted, and inner quotes are doubled.
// Spaces, brackets and an empty text need no quotes.
TEST(CsvExport, FieldsAreQuotedOnlyWhereRfc4180NeedsIt) {
  const struct {
    const char* text;
    const char* field;
  } cases[] = {
      {"M1 [%]", "M1 [%]"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"line\n", "\"line\n\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CsvField(c.text), c.field);
  }
}

}  // namespace
