// The measurement file: its name, head line, fields and the writer.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <string>

#include "logger/measurement_export.h"
#include "support/temp_dir.h"

namespace {

using logger::DisplayMode;

// The calendar parts are joined by underscores without padding, so 7:08:09 on 5 March 2026 ends
// the name as "2026_3_5_7_8_9".
TEST(MeasurementFileName, DeviceTextAndLocalTimeWithoutLeadingZeros) {
  EXPECT_EQ(logger::MeasurementFileName("T12345FE", {2026, 3, 5, 7, 8, 9}),
            "T12345FE_2026_3_5_7_8_9.txt");
  EXPECT_EQ(logger::MeasurementFileName("empty", {2010, 12, 31, 23, 59, 0}),
            "empty_2010_12_31_23_59_0.txt");
}

// Replacement is one for one, so the device text keeps its length: in "../../x" only the two
// slashes change, and the dots stay.
TEST(MeasurementFileName, UnsafeCharactersOfTheDeviceTextBecomeUnderscores) {
  struct Case {
    std::string device;
    std::string name;
  };
  // The text with the zero byte is built with an explicit length of 6, since a constructor from a
  // plain literal would stop at that byte. Its literal is split because "\02" in one piece would
  // be read as a single octal escape.
  const Case cases[] = {
      {"../../x", ".._.._x"},
      {"/etc/pw", "_etc_pw"},
      {"a\\b:c*d", "a_b_c_d"},
      {std::string("T1\0"
                   "2\r\n",
                   6),
       "T1_2__"},
      {"q?\"<>|\x7F", "q______"},
      {"", ""},
      {"T 12-\xE9", "T 12-\xE9"},  // blanks and bytes above 0x7F are kept
  };
  for (const auto& c : cases) {
    const std::string name = logger::MeasurementFileName(c.device, {2026, 1, 2, 3, 4, 5});
    EXPECT_EQ(name, c.name + "_2026_1_2_3_4_5.txt");
    // filename() equals the whole name only when no path separator is left in it, so a device text
    // cannot steer the file into another folder.
    EXPECT_EQ(std::filesystem::path(name).filename().string(), name);
  }
}

// Each mask belongs to one quantity, and bit n of it names channel n + 1: 0x05 has bits 0 and 2
// set and gives M1 and M3, 0x80 gives channel 8. The display mode picks the letter of the first
// quantity, M or E. Every head brings its own tab, so empty masks still leave the one after the
// time column.
TEST(HeadLine, NamesTheSetBitsOfEachQuantityInOrder) {
  EXPECT_EQ(logger::HeadLine({0x05, 0x01, 0, 0, 0, 0, 0, 0, 0}, DisplayMode::moisture),
            "  date      time  \tM1\tM3\tT1\t\r\n");
  EXPECT_EQ(
      logger::HeadLine({0x80, 0, 0x02, 0x01, 0x03, 0x01, 0, 0, 0x80}, DisplayMode::permittivity),
      "  date      time  \tE8\tS2\tAUX_T1\tAUX_P1\tAUX_P2\t6C1\t9C8\t\r\n");
  EXPECT_EQ(logger::HeadLine({}, DisplayMode::moisture), "  date      time  \t\r\n");
}

// Nine masks of eight bits give 72 heads with a tab each; the tab after the time column makes 73.
TEST(HeadLine, AnErasedHeaderListsAllSeventyTwoHeads) {
  logger::TChannelMasks all;
  all.fill(0xFF);
  const std::string line = logger::HeadLine(all, DisplayMode::moisture);
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 73);
  EXPECT_NE(line.find("\tM1\tM2\t"), std::string::npos);
  EXPECT_NE(line.find("\tAUX_P8\t6C1\t"), std::string::npos);
  EXPECT_TRUE(line.ends_with("\t9C8\t\r\n"));
}

// Counts are seconds from 2000-01-01. 331300800 is 3834 days and 12 hours, which is noon on
// 2010-07-01, and the summer hour makes it 13:0:0.
TEST(TimeField, DeviceTimeTextThenABlankAndATab) {
  EXPECT_EQ(logger::TimeFieldText(0), "2000-1-1  0:0:0 \t");
  EXPECT_EQ(logger::TimeFieldText(331300800), "2010-7-1  13:0:0 \t");  // summer hour added
}

// In this table the mode matters for quantity 1 alone. As permittivity its word is hundredths; the
// moisture texts fit s as the root of that value: word 100 gives s = 1 and 10.64 - 15.82 = -5.18,
// shown as "-5.2". Quantities 2 and 4 are tenths above 2732, valid from 1700 to 3800, so 1700
// gives -103.2. Quantity 5 is tenths above 10000, valid up to 21000. Quantities 3, 6 and 9 show
// the word itself.
TEST(ValueField, ConversionsAndErrorCodes) {
  struct Case {
    int quantity;
    DisplayMode mode;
    std::uint16_t word;
    const char* field;
  };
  constexpr auto M = DisplayMode::moisture;
  constexpr auto E = DisplayMode::permittivity;
  // For quantity 1, words from 20000 on are error codes: 20003 becomes ERR003, and from 20010 on
  // the digit is replaced by X. The cases sit on both sides of each limit, such as 19999 and 20000
  // or 3800 and 3801, so a bound moved by one shows up.
  const Case cases[] = {
      {1, M, 100, "-5.2"},     {1, M, 3600, "48.0"},    {1, M, 8000, "99.7"},
      {1, M, 0, "-15.8"},      {1, M, 19999, "190.8"},  {1, M, 3599, "48.0"},
      {1, E, 8000, "80.00"},   {1, E, 1, "0.01"},       {1, E, 19999, "199.99"},
      {1, E, 0, "0.00"},       {1, M, 20003, "ERR003"}, {1, E, 20003, "ERR003"},
      {1, M, 20000, "ERR000"}, {1, E, 20009, "ERR009"}, {1, M, 20010, "ERR00X"},
      {1, E, 65535, "ERR00X"}, {2, M, 1700, "-103.2"},  {4, E, 1700, "-103.2"},
      {2, M, 2732, "0.0"},     {4, M, 2731, "-0.1"},    {2, M, 3800, "106.8"},
      {4, M, 3800, "106.8"},   {2, M, 1699, "ERR00"},   {4, M, 3801, "ERR00"},
      {2, E, 0, "ERR00"},      {3, M, 65535, "65535"},  {3, E, 0, "0"},
      {5, M, 0, "-1000.0"},    {5, M, 10000, "0.0"},    {5, M, 21000, "1100.0"},
      {5, M, 21001, "ERR00"},  {5, E, 65535, "ERR00"},  {6, M, 1234, "1234"},
      {9, E, 65535, "65535"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(logger::ValueFieldText(c.quantity, c.word, c.mode), std::string(c.field) + "\t")
        << "quantity " << c.quantity << " word " << c.word;
}

TEST(ValueField, MoistureSwitchesFormulaAtSixInSinglePrecision) {
  // At s = 6 exactly the second line applies: 48.03, not 48.02.
  EXPECT_NEAR(logger::Moisture(3600), 48.03, 1e-4);
  // Word 3599 gives s = 5.9992, so the first line yields about 48.011. That is 0.009 below its
  // value at exactly 6, which is why the tolerance is wider here.
  EXPECT_NEAR(logger::Moisture(3599), 6.0 * 10.64 - 15.82, 1e-2);
  EXPECT_EQ(logger::Permittivity(8000), 80.0f);
  // 0.1 is a double, so the product is formed in double precision and rounded to float once. The
  // comparison is exact, so TenthsAbove has to round the same way.
  EXPECT_EQ(logger::TenthsAbove(1700, 2732), static_cast<float>(-1032.0f * 0.1));
}

// Runs in a fresh folder, removed afterwards.
class ExportFile : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }
  // Binary mode keeps CR LF as written, so line ends are compared byte for byte. A path that
  // cannot be opened also reads as an empty string.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  testing_support::TempDir folder_;
};

// Fields are appended in call order and each brings its tab; EndRow adds only CR LF, hence the tab
// before every line end.
TEST_F(ExportFile, WritesTabSeparatedLinesEndingWithCrLf) {
  logger::TMeasurementExport out(DisplayMode::moisture);
  ASSERT_TRUE(out.Open(Path("m.txt")));
  out.WriteHeadLine({0x01, 0x01, 0, 0, 0, 0, 0, 0, 0});
  out.TimeField(0);
  out.ValueField(1, 3600);
  out.ValueField(2, 2732);
  out.EndRow();
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(Contents(Path("m.txt")),
            "  date      time  \tM1\tT1\t\r\n2000-1-1  0:0:0 \t48.0\t0.0\t\r\n");
}

// Nothing is written after Open, so any byte left of the older content would show.
TEST_F(ExportFile, ReplacesAnExistingFile) {
  std::ofstream(Path("m.txt")) << "older and longer content";
  logger::TMeasurementExport out(DisplayMode::permittivity);
  ASSERT_TRUE(out.Open(Path("m.txt")));
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(Contents(Path("m.txt")), "");
}

TEST_F(ExportFile, TheDecimalPointIsAPointWhateverTheLocale) {
  struct Comma final : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // The locale takes ownership of the facet, so nothing deletes it here. The global locale is set
  // before the writer exists because streams pick it up when they are constructed.
  const std::locale before = std::locale::global(std::locale(std::locale(), new Comma));
  logger::TMeasurementExport out(DisplayMode::permittivity);
  const bool opened = out.Open(Path("m.txt"));
  out.ValueField(1, 8000);
  out.ValueField(5, 0);
  out.EndRow();
  out.Close();
  // The locale is restored before the first ASSERT: a failing ASSERT leaves the function at once,
  // and the comma would stay in force for later tests in this process.
  std::locale::global(before);
  ASSERT_TRUE(opened);
  EXPECT_EQ(Contents(Path("m.txt")), "80.00\t-1000.0\t\r\n");
}

TEST_F(ExportFile, AFileThatCannotBeCreatedIsReported) {
  logger::TMeasurementExport out(DisplayMode::moisture);
  EXPECT_FALSE(out.Open(Path("no-such-folder/m.txt")));
}

// On Linux /dev/full opens normally but refuses every write for lack of space. The short head line
// can wait in the buffer, so the error is looked for after Flush, and it has to persist through
// Good and Close.
TEST_F(ExportFile, AWriteErrorShowsAtTheFlush) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  logger::TMeasurementExport out(DisplayMode::moisture);
  ASSERT_TRUE(out.Open("/dev/full"));
  out.WriteHeadLine({});
  EXPECT_FALSE(out.Flush());
  EXPECT_FALSE(out.Good());
  EXPECT_FALSE(out.Close());
}

// A write that fails part-way, as on a full disk: a child process writes
// the rows under a file-size limit.
struct CutCase {
  const char* name;
  // Computes the byte limit from the complete file, because row lengths vary with the times and
  // values in them.
  std::size_t (*limit)(const std::string& whole_file);
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

// Where line `line` (from 0, the head line first) of the file ends.
std::size_t LineEnd(const std::string& all, int line) {
  std::size_t end = 0;
  for (int i = 0; i <= line; ++i) end = all.find('\n', end) + 1;
  return end;
}

class ExportFileCut : public ExportFile, public ::testing::WithParamInterface<CutCase> {
 protected:
  static constexpr int kRows = 2000;  // several buffers full
  // Goes through all rows without asking Good, so the calls after a failed write are exercised too
  // and must not add anything to the file. The words stay below the error ranges: at most 4999 and
  // 6999 for quantity 1, and 3131 for quantity 2.
  static void WriteRows(logger::TMeasurementExport& out) {
    out.WriteHeadLine({0x03, 0x01, 0, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < kRows; ++i) {
      out.TimeField(static_cast<std::uint32_t>(i) * 3600);
      out.ValueField(1, static_cast<std::uint16_t>(3000 + i));
      out.ValueField(1, static_cast<std::uint16_t>(5000 + i));
      out.ValueField(2, static_cast<std::uint16_t>(2732 + i % 400));
      out.EndRow();
    }
  }
  // Whether the child's Close said that the file is whole.
  static bool WriteUnderLimit(const std::string& path, std::size_t limit) {
    const pid_t child = ::fork();
    // The limit applies to a whole process, so only the child takes it on. With SIGXFSZ ignored, a
    // write past the limit returns an error instead of killing the child. _exit skips the exit
    // handlers and the flushing of buffers copied from the parent, so no test output appears
    // twice.
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit size{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      ::setrlimit(RLIMIT_FSIZE, &size);
      logger::TMeasurementExport out(DisplayMode::moisture);
      if (!out.Open(path)) ::_exit(2);
      WriteRows(out);
      ::_exit(out.Close() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit code 0 means Close succeeded, 1 that it reported a failure, 2 that the file never
    // opened; 2 is kept apart so that it cannot pass for the expected failure.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "the file could not be created";
    return WEXITSTATUS(status) == 0;
  }
};

TEST_P(ExportFileCut, AFailedWriteLeavesExactlyTheWholeRowsBeforeIt) {
  logger::TMeasurementExport whole(DisplayMode::moisture);
  ASSERT_TRUE(whole.Open(Path("whole.txt")));
  WriteRows(whole);
  ASSERT_TRUE(whole.Close());
  const std::string all = Contents(Path("whole.txt"));
  const std::size_t limit = GetParam().limit(all);
  // The limit has to lie inside the file, otherwise the child's writes would all succeed.
  ASSERT_LT(limit, all.size());

  EXPECT_FALSE(WriteUnderLimit(Path("m.txt"), limit));
  // Looks for the last newline among the first `limit` bytes. If the limit falls right after a
  // row, byte limit - 1 is that newline and everything up to the limit is kept; with limit 10,
  // inside the head line, there is none and the file must be empty.
  const std::size_t last_line_end = all.rfind('\n', limit - 1);
  const std::size_t kept = last_line_end == std::string::npos ? 0 : last_line_end + 1;
  const std::string file = Contents(Path("m.txt"));
  EXPECT_EQ(file.size(), kept) << "limit " << limit;
  // Comparing inside EXPECT_TRUE keeps a failure from printing both texts in full.
  EXPECT_TRUE(file == all.substr(0, kept)) << "limit " << limit;
}

// GoogleTest builds test names from the case names, so these must be unique and hold only letters,
// digits and underscores. "far_into_the_file" cuts off just the tab, CR and LF of a row, and the
// last case only the final LF; in both the whole row has to go.
INSTANTIATE_TEST_SUITE_P(
    Limits, ExportFileCut,
    ::testing::Values(
        CutCase{"inside_the_head_line", [](const std::string&) -> std::size_t { return 10; }},
        CutCase{"inside_the_second_row",
                [](const std::string& all) { return LineEnd(all, 1) + 5; }},
        CutCase{"at_the_end_of_a_row", [](const std::string& all) { return LineEnd(all, 2); }},
        CutCase{"far_into_the_file", [](const std::string& all) { return LineEnd(all, 700) - 3; }},
        CutCase{"one_byte_short_of_the_file",
                [](const std::string& all) { return all.size() - 1; }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
