#include "plot/measurement_reader.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "plot/reading_notes.h"
#include "support/temp_dir.h"

namespace {

using plot::ErrorMark;
using plot::Quantity;

// The first field of the head line with its closing TAB. The spaces count: the reader knows a
// measurement file by this exact text.
constexpr const char* kHeadStart = "  date      time  \t";

// A head is a known prefix, in capitals, and one channel digit from 1 to 8. M12 fails because a
// second digit is not allowed, and 5C1 because quantity 5 goes by AUX_P.
TEST(ChannelHead, NamesQuantityAndChannel) {
  struct Case {
    const char* text;
    bool ok;
    Quantity quantity;
    int channel;
  };
  const Case cases[] = {
      {"M1", true, Quantity::kMoisture, 1},
      {"E8", true, Quantity::kPermittivity, 8},
      {"T3", true, Quantity::kTemperature, 3},
      {"S1", true, Quantity::kConductivity, 1},
      {"AUX_T2", true, Quantity::kAuxTemperature, 2},
      {"AUX_P8", true, Quantity::kAuxPressure, 8},
      {"6C1", true, Quantity::kQuantity6, 1},
      {"9C8", true, Quantity::kQuantity9, 8},
      {"M0", false, {}, 0},
      {"M9", false, {}, 0},
      {"M12", false, {}, 0},
      {"X1", false, {}, 0},
      {"AUX_T", false, {}, 0},
      {"aux_t1", false, {}, 0},
      {"5C1", false, {}, 0},
      {"", false, {}, 0},
  };
  for (const auto& c : cases) {
    auto head = plot::ParseChannelHead(c.text);
    // The ASSERT ends the test on a mismatch, so head is not read below when it is empty.
    ASSERT_EQ(head.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(head->text, c.text);
    EXPECT_EQ(head->quantity, c.quantity) << c.text;
    EXPECT_EQ(head->channel, c.channel) << c.text;
  }
}

// The form is strict: no leading zeros in the samples, two spaces between date and time, and one
// space at the end. Seconds count from 1970 with the written time taken as it stands, without a
// zone. Years before 2000 are refused. As every fourth year is a leap year here, 2100-2-29 gets
// 4107542400, the number that the usual calendar gives to 1 March 2100.
TEST(RowTime, ReadsTheWrittenCalendarTime) {
  struct Case {
    const char* field;
    bool ok;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {"2000-1-1  0:0:0 ", true, 946684800},
      {"2010-7-1  13:0:0 ", true, 1277989200},
      {"2000-2-29  12:0:0 ", true, 951825600},
      {"2004-12-31  23:59:59 ", true, 1104537599},
      {"2006-10-29  2:59:59 ", true, 1162090799},
      // The logger's calendar, which wrote the file, has 2100-2-29.
      {"2100-2-29  0:0:0 ", true, 4107542400},
      {"2001-2-29  0:0:0 ", false, 0},
      {"2010-4-31  0:0:0 ", false, 0},
      {"2010-13-1  0:0:0 ", false, 0},
      {"2010-0-1  0:0:0 ", false, 0},
      {"2010-7-1  24:0:0 ", false, 0},
      {"2010-7-1  0:60:0 ", false, 0},
      {"2010-7-1  0:0:60 ", false, 0},
      {"1999-12-31  23:59:59 ", false, 0},
      {"2010-7-1  13:0:0", false, 0},
      {"2010-7-1 13:0:0 ", false, 0},
      {"2010-7-1  13:0:0  ", false, 0},
      {"2010/7/1  13:0:0 ", false, 0},
      {"  date      time  ", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    auto t = plot::ParseRowTime(c.field);
    ASSERT_EQ(t.has_value(), c.ok) << '"' << c.field << '"';
    if (c.ok) {
      EXPECT_EQ(t->seconds, c.seconds) << c.field;
    }
  }
  auto t = plot::ParseRowTime("2010-7-1  13:5:9 ").value();
  // The last member follows from the others: 1277989200 for 13:0:0 plus 5 * 60 + 9 gives
  // 1277989509.
  EXPECT_EQ(t, (plot::RowTime{2010, 7, 1, 13, 5, 9, 1277989509}));
}

// Values are compared exactly, which holds because the field and the float literal both round to
// the nearest float. An error code carries its mark in place of a number, and ErrorMarkText must
// turn that mark back into the very text read.
TEST(ValueField, NumbersAndErrorCodesAsWritten) {
  struct Case {
    const char* field;
    float value;
    ErrorMark error;
  };
  const Case good[] = {
      {"-5.2", -5.2f, ErrorMark::kNone},       {"48.0", 48.0f, ErrorMark::kNone},
      {"99.7", 99.7f, ErrorMark::kNone},       {"80.00", 80.0f, ErrorMark::kNone},
      {"-103.2", -103.2f, ErrorMark::kNone},   {"0.0", 0.0f, ErrorMark::kNone},
      {"106.8", 106.8f, ErrorMark::kNone},     {"65535", 65535.0f, ErrorMark::kNone},
      {"-1000.0", -1000.0f, ErrorMark::kNone}, {"1100.0", 1100.0f, ErrorMark::kNone},
      {"ERR000", 0, ErrorMark::kErr000},       {"ERR003", 0, ErrorMark::kErr003},
      {"ERR009", 0, ErrorMark::kErr009},       {"ERR00X", 0, ErrorMark::kErr00X},
      {"ERR00", 0, ErrorMark::kErr00},
  };
  for (const auto& c : good) {
    auto r = plot::ParseValueField(c.field);
    ASSERT_TRUE(r) << c.field;
    EXPECT_EQ(r->error, c.error) << c.field;
    if (c.error == ErrorMark::kNone) {
      EXPECT_EQ(r->value, c.value) << c.field;
    } else {
      EXPECT_EQ(plot::ErrorMarkText(r->error), c.field);
    }
  }
  // Stricter than the standard number parsers, which take nan, inf, exponents or hex. Refusing
  // "nan" matters beyond form: the table's columns keep NaN for an error code, so a NaN read as a
  // number would pass for one.
  for (const char* bad : {"", "-", "ERR0", "ERR00Y", "ERR0012", "ERR", "nan", "inf", "-inf", "1e5",
                          " 1.0", "1.0 ", "+1", "1,5", ".5", "0x10", "12a"})
    EXPECT_FALSE(plot::ParseValueField(bad)) << '"' << bad << '"';
}

// A file of the writer's form: every field closed by a TAB, lines by CR LF.
std::string Line(std::initializer_list<const char*> fields, const char* end = "\r\n") {
  std::string line;
  // The TAB follows the last field too, so n fields give n TABs. That is how a row that stops
  // between fields can be told from one that stops inside a field.
  for (const char* f : fields) line += std::string(f) + '\t';
  return line + end;
}

// Seven channels and three rows a minute apart. The counts checked below come from here: the M3
// column holds 48.0, ERR00X and ERR000, so two errors, while the S1 column holds 65535, 0 and 120,
// so none.
const std::string kAllQuantities =
    kHeadStart + Line({"M1", "M3", "T1", "S1", "AUX_T1", "AUX_P2", "6C1"}) +
    Line({"2010-7-1  13:0:0 ", "-5.2", "48.0", "0.0", "65535", "-103.2", "-1000.0", "7"}) +
    Line({"2010-7-1  13:1:0 ", "ERR003", "ERR00X", "ERR00", "0", "ERR00", "ERR00", "8"}) +
    Line({"2010-7-1  13:2:0 ", "99.7", "ERR000", "106.8", "120", "21.5", "1100.0", "9"});

TEST(MeasurementFile, ReadsEveryQuantityAndKeepsErrorCodesAsMarks) {
  auto result = plot::ParseMeasurementFile(kAllQuantities);
  ASSERT_TRUE(result.ok) << result.failure;
  const auto& t = result.table;
  ASSERT_EQ(t.heads.size(), 7u);
  EXPECT_EQ(t.heads[0], (plot::ChannelHead{"M1", Quantity::kMoisture, 1}));
  EXPECT_EQ(t.heads[5], (plot::ChannelHead{"AUX_P2", Quantity::kAuxPressure, 2}));
  EXPECT_EQ(t.heads[6].quantity, Quantity::kQuantity6);
  ASSERT_EQ(t.RowCount(), 3u);
  ASSERT_EQ(t.columns.size(), 7u);
  EXPECT_EQ(t.times[1].seconds - t.times[0].seconds, 60);
  // Columns are indexed by channel first, in the order of the heads, and then by row.
  EXPECT_EQ(t.columns[0][0], (plot::Reading{-5.2f, ErrorMark::kNone}));
  EXPECT_EQ(t.columns[0][1].error, ErrorMark::kErr003);
  EXPECT_EQ(t.columns[1][1].error, ErrorMark::kErr00X);
  EXPECT_EQ(t.columns[1][2].error, ErrorMark::kErr000);
  EXPECT_EQ(t.columns[3][0].value, 65535.0f);
  EXPECT_EQ(t.columns[4][2].value, 21.5f);
  EXPECT_EQ(t.columns[5][2].value, 1100.0f);
  EXPECT_EQ(t.columns[6][2].value, 9.0f);
  EXPECT_EQ(plot::CountErrors(t.columns[1]), 2u);
  EXPECT_EQ(plot::CountErrors(t.columns[3]), 0u);
  EXPECT_TRUE(t.other_rows.empty());
  EXPECT_EQ(t.bad_line_count, 0u);
  // No notes at all: error codes are ordinary readings and not something to report about the file.
  EXPECT_TRUE(plot::ReadingNotes(t).empty());
}

// kAllQuantities: M1, T1 and AUX_T1 hold one error code each, M3 two, the
// others none.
TEST(ErrorCodeNote, NamesTheRecordsWithAnErrorCodeChannelByChannel) {
  auto result = plot::ParseMeasurementFile(kAllQuantities);
  ASSERT_TRUE(result.ok) << result.failure;
  const std::string meaning = " an error code in place of a value (\u00B7 N ERR in the legend)";
  struct Case {
    std::vector<std::size_t> columns;
    std::string note;
  };
  for (const Case& c :
       {Case{{0}, "1 record of M1 carries" + meaning}, Case{{1}, "2 records of M3 carry" + meaning},
        Case{{0, 1, 2}, "1 record of M1, 2 of M3 and 1 of T1 carry" + meaning}, Case{{3, 6}, ""}}) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(plot::ErrorCodeNote(result.table, c.columns), c.note);
  }
}

TEST(MeasurementFile, LineFeedAloneReadsTheSameAsCarriageReturnLineFeed) {
  std::string lf = kAllQuantities;
  std::erase(lf, '\r');
  auto a = plot::ParseMeasurementFile(kAllQuantities);
  auto b = plot::ParseMeasurementFile(lf);
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(a.table.heads, b.table.heads);
  EXPECT_EQ(a.table.times, b.table.times);
  EXPECT_EQ(a.table.columns, b.table.columns);
  // Nor does a missing line end after the last row change anything.
  lf.pop_back();
  // Only the line feed is gone and the closing TAB of the last field is still there, so the row
  // counts as whole.
  EXPECT_EQ(plot::ParseMeasurementFile(lf).table.columns, a.table.columns);
}

TEST(MeasurementFile, PermittivityModeHeads) {
  auto result = plot::ParseMeasurementFile(kHeadStart + Line({"E1", "E2"}) +
                                           Line({"2010-7-1  13:0:0 ", "80.00", "ERR005"}));
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.table.heads[1], (plot::ChannelHead{"E2", Quantity::kPermittivity, 2}));
  // Two decimals in the text make no difference to the value.
  EXPECT_EQ(result.table.columns[0][0].value, 80.0f);
  EXPECT_EQ(result.table.columns[1][0].error, ErrorMark::kErr005);
}

TEST(MeasurementFile, RowsOfANewerSeriesLayoutAreCountedNotRead) {
  // The readout ran on from a series of M1 M2 T1 into one of M1 T1.
  const std::string text =
      kHeadStart + Line({"M1", "M2", "T1"}) + Line({"2010-7-1  13:0:0 ", "10.0", "11.0", "20.0"}) +
      Line({"2010-7-1  13:1:0 ", "10.1", "11.1", "20.1"}) +
      Line({"2010-7-2  8:0:0 ", "30.0", "21.0"}) + Line({"2010-7-2  8:1:0 ", "30.1", "21.1"}) +
      Line({"2010-7-2  8:2:0 ", "30.2", "21.2"});
  auto result = plot::ParseMeasurementFile(text);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.table.RowCount(), 2u);
  // The three short rows have the same number of values and so share one group, which keeps a long
  // run in another layout down to one note.
  ASSERT_EQ(result.table.other_rows.size(), 1u);
  const auto& group = result.table.other_rows[0];
  EXPECT_EQ(group.values, 2u);
  EXPECT_FALSE(group.cut);
  EXPECT_EQ(group.rows, 3u);
  EXPECT_EQ(group.first_line, 4u);
  EXPECT_EQ(group.last_line, 6u);
  EXPECT_EQ(plot::ReadingNotes(result.table),
            std::vector<std::string>{"3 rows with 2 values instead of 3 (lines 4 to 6): another "
                                     "channel layout or a cut row, not drawn"});
}

TEST(MeasurementFile, ACutLastRowIsCountedNotRead) {
  struct Case {
    const char* name;
    std::string last;
    bool cut;
    std::size_t values;
  };
  // Only fields closed by a TAB count as values. In the first case 10.1 is closed and the trailing
  // "1" is not, so values is 1 and cut is true; a "1" like that may be the start of a longer
  // number. In the other two the text ends just after a TAB, so the row is merely short.
  const Case cases[] = {
      {"inside a field", "2010-7-1  13:1:0 \t10.1\t1", true, 1},
      {"after a field", "2010-7-1  13:1:0 \t10.1\t", false, 1},
      {"after the time", "2010-7-1  13:1:0 \t", false, 0},
  };
  for (const auto& c : cases) {
    auto result = plot::ParseMeasurementFile(kHeadStart + Line({"M1", "T1"}) +
                                             Line({"2010-7-1  13:0:0 ", "10.0", "20.0"}) + c.last);
    ASSERT_TRUE(result.ok) << c.name;
    EXPECT_EQ(result.table.RowCount(), 1u) << c.name;
    ASSERT_EQ(result.table.other_rows.size(), 1u) << c.name;
    EXPECT_EQ(result.table.other_rows[0].cut, c.cut) << c.name;
    EXPECT_EQ(result.table.other_rows[0].values, c.values) << c.name;
    EXPECT_EQ(result.table.other_rows[0].first_line, 3u) << c.name;
  }
  // Here the only row is the cut one, so the table is empty and both notes are due, the missing
  // records first. The note for a cut row gives no number of values.
  auto cut = plot::ParseMeasurementFile(kHeadStart + Line({"M1", "T1"}) + "2010-7-1  13:1:0 \t10");
  EXPECT_EQ(plot::ReadingNotes(cut.table),
            (std::vector<std::string>{"no records of the head line's channels in the file",
                                      "1 row cut short inside a field (line 2): not drawn"}));
}

TEST(MeasurementFile, LinesThatAreNotRowsAreReportedWithTheirNumbers) {
  const std::string text = kHeadStart + Line({"M1"}) + Line({"2010-7-1  13:0:0 ", "10.0"}) +
                           "garbage\r\n" + "\r\n" + Line({"2010-7-1  13:2:0 ", "1.0.0"}) +
                           Line({"2010-7-1  13:3:0 ", "10.3"});
  auto result = plot::ParseMeasurementFile(text);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.table.RowCount(), 2u);
  ASSERT_EQ(result.table.bad_lines.size(), 3u);
  EXPECT_EQ(result.table.bad_lines[0].line, 3u);
  EXPECT_EQ(result.table.bad_lines[0].reason, "no time field");
  EXPECT_EQ(result.table.bad_lines[1].line, 4u);
  EXPECT_EQ(result.table.bad_lines[2].line, 5u);
  EXPECT_EQ(result.table.bad_lines[2].reason,
            "the field of M1 is neither a number nor an error code: \"1.0.0\"");
  EXPECT_EQ(plot::ReadingNotes(result.table)[0], "line 3 is not a row: no time field");
}

// The list of bad lines is bounded while the count is not, so a large file of other text cannot
// fill memory with messages. With 25 bad lines and a last note of "5 more", 20 are kept.
TEST(MeasurementFile, ManyBadLinesKeepTheFirstAndCountTheRest) {
  std::string text = kHeadStart + Line({"M1"});
  for (int i = 0; i < 25; ++i) text += "x\r\n";
  auto result = plot::ParseMeasurementFile(text);
  EXPECT_EQ(result.table.bad_line_count, 25u);
  EXPECT_EQ(result.table.bad_lines.size(), plot::MeasurementTable::kMaxBadLinesKept);
  EXPECT_EQ(plot::ReadingNotes(result.table).back(), "and 5 more lines that are not rows");
}

// Still ok, since a readout without records is a valid file. There is one empty column for each
// head, so code that goes through both in step needs no special case.
TEST(MeasurementFile, HeadLineAloneGivesChannelsWithoutRecords) {
  auto result = plot::ParseMeasurementFile(kHeadStart + Line({"M1", "T1"}));
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.table.heads.size(), 2u);
  EXPECT_EQ(result.table.columns.size(), 2u);
  EXPECT_EQ(result.table.RowCount(), 0u);
  EXPECT_EQ(plot::ReadingNotes(result.table),
            std::vector<std::string>{"no records of the head line's channels in the file"});
}

TEST(MeasurementFile, NoChannelsGivesRowsOfTheTimeAlone) {
  // The std::string is needed because two character pointers cannot be added. With no heads a row
  // of the time alone has the right number of values, zero, so both rows count and other_rows
  // stays empty.
  auto result = plot::ParseMeasurementFile(
      std::string(kHeadStart) + "\r\n" + Line({"2010-7-1  13:0:0 "}) + Line({"2010-7-1  13:1:0 "}));
  ASSERT_TRUE(result.ok);
  EXPECT_TRUE(result.table.heads.empty());
  EXPECT_EQ(result.table.RowCount(), 2u);
  EXPECT_EQ(plot::ReadingNotes(result.table),
            std::vector<std::string>{"the head line names no channels"});
}

TEST(MeasurementFile, TextThatIsNoMeasurementFileFails) {
  struct Case {
    const char* name;
    std::string text;
    const char* failure;
  };
  // All of these fail on the head line, before a row is looked at. In the last case both names are
  // known, yet T1 has no TAB after it, so the name may have been cut and the file is refused.
  const Case cases[] = {
      {"empty", "", "the file is empty"},
      {"other text", "hello\r\nworld\r\n",
       "this is not a measurement file: its first line is not the head line \"  date      time  \" "
       "with the channel names"},
      {"a row first", Line({"2010-7-1  13:0:0 ", "10.0"}),
       "this is not a measurement file: its first line is not the head line \"  date      time  \" "
       "with the channel names"},
      {"unknown head", kHeadStart + Line({"M1", "Q1"}),
       "this is not a measurement file: its head line names an unknown channel \"Q1\""},
      {"head without closing TAB", std::string(kHeadStart) + "M1\tT1\r\n",
       "this is not a measurement file: its head line does not end with a TAB"},
  };
  for (const auto& c : cases) {
    auto result = plot::ParseMeasurementFile(c.text);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.failure, c.failure) << c.name;
  }
}

TEST(MeasurementFile, ReadsFromDiskAndNamesTheFileWhenItFails) {
  const testing_support::TempDir folder;
  const auto& dir = folder.path();
  const auto path = (dir / "empty_1_2010_7_1_13_0_0.txt").string();
  { std::ofstream(path, std::ios::binary) << kAllQuantities; }
  auto good = plot::ReadMeasurementFile(path);
  ASSERT_TRUE(good.ok) << good.failure;
  EXPECT_EQ(good.table.RowCount(), 3u);
  { std::ofstream(path, std::ios::binary | std::ios::trunc); }
  EXPECT_EQ(plot::ReadMeasurementFile(path).failure, path + ": the file is empty");
  const auto missing = (dir / "missing.txt").string();
  EXPECT_EQ(plot::ReadMeasurementFile(missing).failure,
            "cannot open " + missing + ": No such file or directory");
}

// What is no file (an endless device, a FIFO without a writer, a folder) is
// refused at once by name, not read for ever or waited on.
TEST(MeasurementFile, APathThatIsNoRegularFileIsRefused) {
  const testing_support::TempDir folder;
  const auto& dir = folder.path();
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), fifo, dir.string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(plot::ReadMeasurementFile(path).failure,
              "cannot open " + path + ": it is not a regular file");
  }
}

// The file is read a piece at a time: rows cut by the end of a piece, and
// a last line without its line end, read as from the text whole.
TEST(MeasurementFile, ABigFileFromDiskReadsAsItsText) {
  std::string text = kHeadStart + Line({"M1", "T1", "S1"});
  for (int i = 0; i < 60000; ++i) {
    const std::string time = "2011-" + std::to_string(1 + i / 40320) + "-" +
                             std::to_string(1 + i / 1440 % 28) + "  " +
                             std::to_string(i / 60 % 24) + ":" + std::to_string(i % 60) + ":0 ";
    const std::string m =
        i % 977 == 0 ? "ERR00" + std::to_string(i % 10) : std::to_string(i % 500) + ".5";
    const std::string t = i % 1013 == 0 ? "ERR00" : "-" + std::to_string(i % 40) + ".1";
    text += Line({time.c_str(), m.c_str(), t.c_str(), std::to_string(i).c_str()});
    if (i % 20011 == 5) text += "a line that is no row\r\n";
    if (i % 30011 == 7) text += Line({time.c_str(), "1.0"});
  }
  text += "2011-2-20  0:0:0 \t1.0\t2.0\t3\t";  // no line end
  ASSERT_GT(text.size(), 2u << 20);            // more than two pieces
  const testing_support::TempDir folder;
  const auto path = (folder.path() / "big.txt").string();
  std::ofstream(path, std::ios::binary) << text;
  const auto from_disk = plot::ReadMeasurementFile(path);
  const auto from_text = plot::ParseMeasurementFile(text);
  ASSERT_TRUE(from_disk.ok) << from_disk.failure;
  ASSERT_EQ(from_disk.table.RowCount(), 60001u);
  EXPECT_EQ(from_disk.table.times, from_text.table.times);
  EXPECT_EQ(from_disk.table.columns, from_text.table.columns);
  EXPECT_EQ(plot::ReadingNotes(from_disk.table), plot::ReadingNotes(from_text.table));
  EXPECT_EQ(from_disk.table.bad_line_count, 3u);
  EXPECT_EQ(plot::CountErrors(from_disk.table.columns[0]), 62u);
  EXPECT_EQ(from_disk.table.columns[0][977], (plot::Reading{0, ErrorMark::kErr007}));
  EXPECT_EQ(from_disk.table.columns[2][60000].value, 3.0f);
  EXPECT_EQ(from_disk.table.times[60000], (plot::RowTime{2011, 2, 20, 0, 0, 0, 1298160000}));
}

}  // namespace
