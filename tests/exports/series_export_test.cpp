// A series stored in the archive from what the readout's walker gives
// exports to the file the window's readout writes of the same flash, in
// both display modes; the CSV carries the same values; --from and --to
// cut an unbroken stretch of it; a failed export leaves no file behind.
#include "exports/series_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "exports/shown_time.h"
#include "logger/clock.h"
#include "port/write_error.h"
#include "support/e2e.h"
#include "support/form_fixture.h"
#include "support/measurement_file_model.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using exports::ExportFormat;
using exports::ExportRequest;
using exports::ExportStatus;
using logger::DisplayMode;
using testing_support::FileContents;

// Counts are seconds from 2000-01-01 in standard time, without the summer hour. The hour before
// this count is therefore shown as 02:00 to 02:59:59, and the hour from it on is shown with the
// same times again.
constexpr std::uint32_t kSummerEnds = 215402400;  // 2006-10-29 02:00, standard time

// What the walker hands to the measurement file's writer, kept as records.
class RecordCollector final : public logger::TReadoutSink {
 public:
  void WriteHeadLine(const logger::TChannelMasks& masks) override { masks_ = masks; }
  // Opens a new record, to which the ValueField calls that follow add their words.
  void TimeField(std::uint32_t time) override { records_.push_back({time, {}}); }
  // Appends to the newest record, so a TimeField call must have come first; without one there is
  // no last record to take the word.
  void ValueField(int, std::uint16_t word) override { records_.back().words.push_back(word); }
  // Nothing to close, as the next TimeField starts the next record by itself.
  void EndRow() override {}
  // Records kept in memory have no file that could fail, so the walker is told to go on each time
  // it asks.
  bool Good() const override { return true; }
  bool Flush() override { return true; }

  const logger::TChannelMasks& masks() const { return masks_; }
  const std::vector<archive::Record>& records() const { return records_; }

 private:
  logger::TChannelMasks masks_{};
  std::vector<archive::Record> records_;
};

// Only text closed by CR LF becomes a line. A rest without that ending is dropped: "a\r\nb" gives
// just "a". A test that cares about the last line's ending has to check it on the text itself.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// Gives one field more than there are separators, except that an empty line gives no field at all.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  // getline reports no field after a closing separator, so the empty last one is added here:
  // "a,b," gives "a", "b" and "". The column counts compared below depend on it.
  if (!line.empty() && line.back() == separator) fields.emplace_back();
  return fields;
}

// The simulated logger's flash read by the window, and the same flash
// walked into an archive.
class StoredSeries {
 public:
  // The flash is filled here, but the archive stays empty until Store is called. Call ReadoutFile
  // first, then Store, then Export.
  explicit StoredSeries(const sim::SimSeries& series) {
    f_.device->flash.Record(series);
    store_ = archive::OpenArchive((dir_.path() / "archive.sqlite").string());
  }

  // The file of the window's "read_flash" in `mode`.
  std::string ReadoutFile(DisplayMode mode) {
    // A click toggles the display, so it is made only when the form is not yet in the wanted mode.
    // Calling this twice with one mode leaves the switch alone the second time.
    if ((f_.form->switch_mois_eps.Tag == 1) != (mode == DisplayMode::permittivity))
      f_.form->switch_mois_eps.Click();
    f_.form->read_info.Click();
    f_.form->memory.Pick(0);
    f_.form->read_flash.Click();
    EXPECT_EQ(f_.services.Messages().back(), "read successful");
    return FileContents(f_.form->LastMeasurementFile());
  }

  // The same series read through the walker again and stored as a sync
  // stores it; the form must have read once, so that the link is addressed.
  archive::SeriesId Store() {
    // Walks the flash independently of the file the window wrote, so a comparison of the two files
    // covers the way through the archive.
    RecordCollector collected;
    const auto result = logger::ReadFlash(f_.form->Link(), {0, 0, logger::kSectorCount}, collected);
    EXPECT_EQ(result.Status, logger::ReadoutEnd::end_mark);
    const auto& records = collected.records();
    // The series is opened with its first record's time, which needs at least one record in the
    // flash; front() of an empty list is undefined.
    const archive::SeriesId id =
        store_->AddSeries({"T12345FE", 0, records.front().time}, collected.masks());
    // The last two values of the position are the number of records stored and the time of the
    // newest one.
    store_->CommitBlocks(id, records, {0, 0, records.size(), records.back().time});
    return id;
  }

  // Puts the fixture's own folder in place of an output of ".", so that the outcome's path is a
  // full one. Other outputs pass unchanged.
  exports::ExportOutcome Export(ExportRequest request) {
    if (request.output == ".") request.output = dir_.path();
    return exports::ExportSeries(*store_, request);
  }

 private:
  // Members are built in the order they stand and destroyed in reverse. The folder must stay
  // first, so that it exists before the form and the archive use it and goes only after both are
  // gone.
  testing_support::TempCurrentDir dir_;  // the readout writes its file here
  testing_support::FormFixture f_;
  std::unique_ptr<archive::Archive> store_;
};

struct SeriesCase {
  const char* name;
  sim::SimSeries series;
};

// The order matters, since the stretch test picks a series by its index: 0 crosses the March
// change, 1 the October one. The second starts 300 steps of 600 s before the change, which is 50
// hours: midnight standard time on 27 October, shown as 01:00.
std::vector<SeriesCase> DemoSeries() {
  return {
      // Two sectors, from 2006-03-18 across the start of summer time.
      {"the demo series", sim::FiveQuantitySeries(0)},
      // Across the end of summer time: the hour after 02:00 shown twice.
      {"across October's clock change", sim::FiveQuantitySeries(0, 600, kSummerEnds - 300 * 600)},
  };
}

TEST(SeriesExport, StoredRecordsExportToTheReadoutsFileByteForByteInBothModes) {
  for (const SeriesCase& c : DemoSeries()) {
    SCOPED_TRACE(c.name);
    StoredSeries stored(c.series);
    // Read before Store, which needs the link addressed by a readout. The text is kept for the
    // moisture pass, so only permittivity reads the flash a second time.
    const std::string readout = stored.ReadoutFile(DisplayMode::moisture);
    const archive::SeriesId id = stored.Store();
    for (DisplayMode mode : {DisplayMode::moisture, DisplayMode::permittivity}) {
      SCOPED_TRACE(mode == DisplayMode::moisture ? "moisture" : "permittivity");
      const std::string expected =
          mode == DisplayMode::moisture ? readout : stored.ReadoutFile(mode);
      // Holds the readout against the test's own model of the file first. Otherwise an error
      // shared by the readout and the export would go unseen in the comparison below.
      ASSERT_EQ(expected,
                testing_support::ExpectedMeasurementFile(c.series.masks, {&c.series}, mode));
      const auto outcome = stored.Export({.series = id, .mode = mode});
      ASSERT_EQ(outcome.status, ExportStatus::written);
      EXPECT_EQ(outcome.records, c.series.records.size());
      EXPECT_EQ(FileContents(outcome.path.string()), expected);
    }
  }
}

// Row by row: the CSV's time is the file's, each cell the file's field or,
// for an error code, empty with the code under the channel's head in
// "errors".
TEST(SeriesExport, CsvRowsCarryTheReadoutsTimesValuesAndCodes) {
  for (const SeriesCase& c : DemoSeries()) {
    SCOPED_TRACE(c.name);
    StoredSeries stored(c.series);
    // The file is not used here; the readout is made only because Store needs the link it
    // addresses.
    stored.ReadoutFile(DisplayMode::moisture);
    const archive::SeriesId id = stored.Store();
    for (DisplayMode mode : {DisplayMode::moisture, DisplayMode::permittivity}) {
      const auto file = Lines(stored.ReadoutFile(mode));
      const auto outcome = stored.Export({.series = id, .format = ExportFormat::csv, .mode = mode});
      ASSERT_EQ(outcome.status, ExportStatus::written);
      const std::string csv = FileContents(outcome.path.string());
      // These three bytes are the UTF-8 byte order mark, which would otherwise become part of the
      // first column's name for many readers.
      ASSERT_FALSE(csv.starts_with("\xEF\xBB\xBF"));
      const auto rows = Lines(csv);
      // An assertion, not an expectation, because the loop below indexes both lists with one row
      // number.
      ASSERT_EQ(rows.size(), file.size());
      // Needed beside the row count, since Lines silently drops a last line that has no ending.
      ASSERT_EQ(csv.size(), csv.find_last_of('\n') + 1) << "every line ends with CR LF";
      const auto heads = Split(file[0], '\t');
      // Counts the error codes met, so that the test cannot pass on a series that never reaches
      // the code branch.
      std::size_t codes = 0;
      for (std::size_t r = 1; r < file.size(); ++r) {
        SCOPED_TRACE(file[r]);
        const auto fields = Split(file[r], '\t');
        const auto cells = Split(rows[r], ',');
        ASSERT_EQ(cells.size(),
                  fields.size());  // "errors" where the file's last TAB leaves nothing
        // Turns the CSV's time back into the file's form instead of comparing texts:
        // 2006-03-18T12:00:00 becomes "2006-3-18  12:0:0", and the file's field has one blank more
        // at its end.
        EXPECT_EQ(logger::DateText(*exports::ParseIsoTime(cells[0])) + " ", fields[0]);
        std::string errors;
        // Skips the time in field 0 and the empty field after the file's closing TAB, whose place
        // in the CSV is taken by "errors".
        for (std::size_t i = 1; i + 1 < fields.size(); ++i) {
          if (!fields[i].starts_with("ERR00")) {
            EXPECT_EQ(cells[i], fields[i]);
            continue;
          }
          EXPECT_EQ(cells[i], "");
          // Builds the expected cell in channel order with a blank between entries. A single code
          // gives "M1=ERR003", and a row without codes leaves the cell empty.
          errors += (errors.empty() ? "" : " ") + heads[i] + "=" + fields[i];
          ++codes;
        }
        EXPECT_EQ(cells.back(), errors);
      }
      EXPECT_GT(codes, 0u) << "the demo series carries error codes";
    }
  }
}

// The rows of `file` whose time field is `first`, through the last whose
// time field is `last`, under its head line.
std::string Stretch(const std::string& file, const std::string& first, const std::string& last) {
  // Cuts the expected rows out of the readout by their text alone, without the export's time
  // arithmetic. If the first time is missing, only the head line comes back.
  const auto lines = Lines(file);
  std::size_t from = lines.size(), to = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string time = Split(lines[i], '\t')[0];
    // The first match begins the stretch and the last match ends it. For 02:30 to 02:30 in October
    // that spans both passes: 2:30, 2:40, 2:50, 2:00, 2:10, 2:20 and 2:30, seven rows.
    if (time == first + " " && from == lines.size()) from = i;
    if (time == last + " ") to = i;
  }
  std::string stretch = lines[0] + "\r\n";
  for (std::size_t i = from; i <= to && i < lines.size(); ++i) stretch += lines[i] + "\r\n";
  return stretch;
}

TEST(SeriesExport, FromAndToCutAnUnbrokenStretchOfTheReadoutsFile) {
  const struct {
    const char* name;
    std::size_t series;  // of DemoSeries()
    const char* from;    // nullptr: open
    const char* to;
    const char* first_row;  // the time fields of the stretch's first and last rows
    const char* last_row;
    // Records only, both ends included: 12:10 to 13:00 in steps of ten minutes is 6. The 301 of
    // the October case is 300 steps before the change plus the record on it.
    std::size_t rows;
  } cases[] = {
      {"both bounds on records", 0, "2006-03-18T12:10:00", "2006-03-18T13:00:00",
       "2006-3-18  12:10:0", "2006-3-18  13:0:0", 6},
      {"bounds between records", 0, "2006-03-18T12:05:00", "2006-03-18T12:55:00",
       "2006-3-18  12:10:0", "2006-3-18  12:50:0", 5},
      {"from inside the skipped March hour", 0, "2006-03-26T02:30:00", "2006-03-26T03:20:00",
       "2006-3-26  3:10:0", "2006-3-26  3:20:0", 2},
      {"to inside the skipped March hour", 0, "2006-03-26T01:50:00", "2006-03-26T02:30:00",
       "2006-3-26  1:50:0", "2006-3-26  2:0:0", 2},
      // Both passes of 02:30 and all that lies between them.
      {"one time of the repeated October hour", 1, "2006-10-29T02:30:00", "2006-10-29T02:30:00",
       "2006-10-29  2:30:0", "2006-10-29  2:30:0", 7},
      {"up to the repeated hour's start", 1, nullptr, "2006-10-29T02:00:00", "2006-10-27  1:0:0",
       "2006-10-29  2:0:0", 301},
      {"the last record alone", 1, "2006-10-31T03:50:00", nullptr, "2006-10-31  3:50:0",
       "2006-10-31  3:50:0", 1},
  };
  auto series = DemoSeries();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh flash, form and archive for each case, so no series or file of an earlier case is
    // found here.
    StoredSeries stored(series[c.series].series);
    const std::string readout = stored.ReadoutFile(DisplayMode::moisture);
    ExportRequest request{.series = stored.Store()};
    // A bound that is not given stays unset in the request, which leaves that side of the range
    // open.
    if (c.from) request.from = exports::ParseIsoTime(c.from);
    if (c.to) request.to = exports::ParseIsoTime(c.to);
    const auto outcome = stored.Export(request);
    ASSERT_EQ(outcome.status, ExportStatus::written);
    EXPECT_EQ(outcome.records, c.rows);
    const std::string file = FileContents(outcome.path.string());
    EXPECT_EQ(file, Stretch(readout, c.first_row, c.last_row));
    const auto lines = Lines(file);
    // One line more than the records, for the head line. It also makes lines[1] exist for the
    // check that follows.
    ASSERT_EQ(lines.size(), c.rows + 1);
    EXPECT_TRUE(lines[1].starts_with(std::string(c.first_row) + " \t"));
    EXPECT_TRUE(lines.back().starts_with(std::string(c.last_row) + " \t"));
  }
}

// The name carries the shown time, not the bare count: 196653601 is one second past the March
// change and gives 3_0_1, with the summer hour added. Each character unfit for a file name becomes
// one underscore, while dots and hyphens stay. The "*?" of the fourth case gives two, and the
// separator before the year makes the third.
TEST(SeriesExport, FileNamesComeFromTheLoggerAndTheFirstRecordsShownTime) {
  const struct {
    const char* logger;
    std::uint32_t first_time;
    ExportFormat format;
    const char* name;
  } cases[] = {
      {"T12345FE", 195998400, ExportFormat::measurement, "T12345FE_2006_3_18_12_0_0.txt"},
      {"T12345FE", 195998400, ExportFormat::csv, "T12345FE_2006_3_18_12_0_0.csv"},
      {"address-11", 196653601, ExportFormat::csv, "address-11_2006_3_26_3_0_1.csv"},
      {"../etc/x:y*?", 0, ExportFormat::measurement, ".._etc_x_y___2000_1_1_0_0_0.txt"},
      {"a.b\t\"<>|\\", 0, ExportFormat::csv, "a.b_______2000_1_1_0_0_0.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exports::ExportFileName({c.logger, 0, c.first_time}, c.format), c.name);
  }
}

// A small stored series for what happens around the file.
class ExportFile : public ::testing::Test {
 protected:
  // One channel and two records ten minutes apart are enough for both kinds of cell: in moisture
  // mode the word 8000 shows as 99.7 and 20003 as ERR003.
  void SetUp() override {
    store_ = archive::OpenArchive((dir_.path() / "archive.sqlite").string());
    id_ = store_->AddSeries({"T12345FE", 0, 195998400}, {0x01, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::vector<archive::Record> records{{195998400, {8000}}, {195999000, {20003}}};
    store_->CommitBlocks(id_, records, {0, 0, 2, 195999000});
  }
  exports::ExportOutcome Export(ExportRequest request) {
    return exports::ExportSeries(*store_, request);
  }
  // Sorted because a directory is listed in no fixed order. The comparison is by bytes, so
  // capitals come before small letters.
  std::vector<std::string> Folder(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declared before the archive, so the folder is removed only after the archive in it is closed.
  testing_support::TempDir dir_;
  std::unique_ptr<archive::Archive> store_;
  archive::SeriesId id_ = 0;
  const std::string kOld = "an older file\n";
};

TEST_F(ExportFile, AFolderTakesTheChosenNameAndAFileItsOwn) {
  const fs::path out = dir_.path() / "out";
  fs::create_directory(out);
  // An existing folder as output makes the export choose the name from the logger and the first
  // record.
  auto outcome = Export({.series = id_, .output = out});
  ASSERT_EQ(outcome.status, ExportStatus::written);
  EXPECT_EQ(outcome.path, out / "T12345FE_2006_3_18_12_0_0.txt");
  EXPECT_EQ(FileContents(outcome.path.string()),
            "  date      time  \tM1\t\r\n2006-3-18  12:0:0 \t99.7\t\r\n2006-3-18  12:10:0 "
            "\tERR003\t\r\n");

  outcome = Export({.series = id_, .format = ExportFormat::csv, .output = out / "mine.csv"});
  ASSERT_EQ(outcome.status, ExportStatus::written);
  EXPECT_EQ(
      FileContents((out / "mine.csv").string()),
      "time,M1 [%],errors\r\n2006-03-18T12:00:00,99.7,\r\n2006-03-18T12:10:00,,M1=ERR003\r\n");
  // Lists the whole folder, so a leftover temporary file would fail the test as well as a wrong
  // name.
  EXPECT_EQ(Folder(out), (std::vector<std::string>{"T12345FE_2006_3_18_12_0_0.txt", "mine.csv"}));
}

TEST_F(ExportFile, AWrittenExportReplacesAFileAndOneThatWritesNothingLeavesItAsItWas) {
  const fs::path out = dir_.path() / "out";
  fs::create_directory(out);
  const fs::path file = out / "series.txt";
  const struct {
    const char* name;
    ExportRequest request;
    ExportStatus status;
    bool replaced;
  } cases[] = {
      {"no record in the range",
       {.series = id_, .from = port::LocalDateTime{2007, 1, 1, 0, 0, 0}, .output = file},
       ExportStatus::no_records,
       false},
      {"a range no count lies in",
       {.series = id_, .to = port::LocalDateTime{1999, 1, 1, 0, 0, 0}, .output = file},
       ExportStatus::no_records,
       false},
      {"an unknown series", {.series = id_ + 1, .output = file}, ExportStatus::unknown, false},
      {"written", {.series = id_, .output = file}, ExportStatus::written, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, so that every one starts from the old text whatever the case
    // before it did.
    std::ofstream(file, std::ios::binary) << kOld;
    EXPECT_EQ(Export(c.request).status, c.status);
    // True on the left means the old text is still there, which must hold exactly when the case
    // does not replace the file.
    EXPECT_EQ(FileContents(file.string()) == kOld, !c.replaced);
    // No temporary file stays behind.
    EXPECT_EQ(Folder(out), std::vector<std::string>{"series.txt"});
  }
}

// The limit of a file's size for this process while it lives, with the
// signal of a write past it ignored: the write fails with EFBIG as on a
// full disk it fails with ENOSPC.
class FileSizeLimit {
 public:
  // std::signal returns the handler it replaces, which is kept for the destructor. Without
  // ignoring the signal, the first write past the limit would end the test process.
  explicit FileSizeLimit(rlim_t bytes) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Lowers the soft limit only. The hard limit stays, since a process without privileges could
    // not raise it again and the destructor could not restore the old state.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Lifts the limit before the signal's handler comes back, so no moment remains in which a long
  // write could end the process.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, signal_);
  }

 private:
  void (*signal_)(int);
  rlimit previous_{};
};

TEST_F(ExportFile, AWriteThatFailsMidwayLeavesTheOldFileAndNoPartOfTheNew) {
  const sim::SimSeries demo = sim::FiveQuantitySeries(0, 6000);
  std::vector<archive::Record> records;
  for (const sim::SimRecord& record : demo.records) records.push_back({record.time, record.values});
  // A second series beside the fixture's small one, long enough for its file to pass the limit set
  // below.
  const auto big = store_->AddSeries({"T12345FE", 1, records.front().time}, demo.masks);
  store_->CommitBlocks(big, records, {1, 0, records.size(), records.back().time});
  const fs::path out = dir_.path() / "out";
  fs::create_directory(out);
  const fs::path file = out / "series.txt";
  for (ExportFormat format : {ExportFormat::measurement, ExportFormat::csv}) {
    SCOPED_TRACE(format == ExportFormat::csv ? "csv" : "measurement");
    std::ofstream(file, std::ios::binary) << kOld;
    exports::ExportOutcome outcome;
    {
      // 128 * 1024 is 131072 bytes, about a quarter of the file, so the write starts well and
      // fails on the way. The inner block ends the limit before the checks and before the next
      // format's old file is written.
      const FileSizeLimit limit(128 * 1024);  // the series takes about 500 kB
      outcome = Export({.series = big, .format = format, .output = file});
    }
    EXPECT_EQ(outcome.status, ExportStatus::cannot_write);
    // The expected text is built from the error code, so the test does not depend on the system's
    // wording.
    EXPECT_EQ(outcome.detail,
              port::WriteErrorText(std::make_error_code(std::errc::file_too_large)));
    EXPECT_EQ(FileContents(file.string()), kOld);
    EXPECT_EQ(Folder(out), std::vector<std::string>{"series.txt"});
  }
}

TEST_F(ExportFile, AFolderThatIsNotThereIsReportedAndNothingIsCreated) {
  // The parent folder is missing as well as the file, so there is nowhere to put even a temporary
  // file.
  const fs::path missing = dir_.path() / "missing" / "series.txt";
  const auto outcome = Export({.series = id_, .output = missing});
  EXPECT_EQ(outcome.status, ExportStatus::cannot_write);
  EXPECT_EQ(outcome.path, missing);
  EXPECT_EQ(outcome.detail,
            port::WriteErrorText(std::make_error_code(std::errc::no_such_file_or_directory)));
  // Checks the parent, because an export that created folders on its way would leave it behind
  // even after failing.
  EXPECT_FALSE(fs::exists(missing.parent_path()));
}

}  // namespace
