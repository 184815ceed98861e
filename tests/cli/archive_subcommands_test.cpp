// datalogger-cli archive list and export as scripts see them: the lines
// printed, the files written, and the exit status of every outcome.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "support/e2e.h"
#include "support/measurement_file_model.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CliResult;
using testing_support::FileContents;
using testing_support::JsonLine;

// Two loggers' series, the older one stored second: ids 1 and 2, listed
// 2 then 1.
class ArchiveSubcommands : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = (dir_.path() / "store" / "archive.sqlite").string();
    auto store = archive::OpenArchive(archive_);
    const auto newer =
        store->AddSeries({"T12345FE", 2, 215409600}, {0x01, 0x01, 0, 0, 0, 0, 0, 0, 0});
    const std::vector<archive::Record> newer_records{{215409600, {8000, 2732}},
                                                     {215410200, {20009, 3801}}};
    store->CommitBlocks(newer, newer_records, {2, 0, 2, 215410200});
    const auto older =
        store->AddSeries({"address-11", 0, 195998400}, {0, 0, 0x01, 0, 0, 0, 0, 0, 0x01});
    const std::vector<archive::Record> older_records{{195998400, {7, 0}}};
    store->CommitBlocks(older, older_records, {0, 0, 1, 195998400});
  }

  CliResult Run(std::vector<std::string> args,
                std::vector<std::pair<std::string, std::string>> env = {}) {
    return testing_support::RunCli(DATALOGGER_CLI, {std::move(args), "", std::move(env)});
  }
  std::string Folder() const { return dir_.path().string(); }

  testing_support::TempCurrentDir dir_;  // the current folder, also of the program run
  std::string archive_;
};

TEST_F(ArchiveSubcommands, ListGivesOneLinePerSeriesOldestFirst) {
  for (const auto& [name, run] : std::vector<std::pair<std::string, CliResult>>{
           {"--archive", Run({"archive", "list", "--archive", archive_})},
           // The default archive, below XDG_DATA_HOME.
           {"default", [&] {
              fs::create_directories(dir_.path() / "data" / "datalogger");
              fs::copy_file(archive_, dir_.path() / "data" / "datalogger" / "archive.sqlite");
              return Run({"archive", "list"}, {{"XDG_DATA_HOME", Folder() + "/data"}});
            }()}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\"series\":2,\"logger\":\"address-11\",\"first_sector\":0,\"first_time\":\"2006-03-"
              "18T12:00:00\","
              "\"last_time\":\"2006-03-18T12:00:00\",\"records\":1,\"heads\":[\"S1\",\"9C1\"]}\n"
              "{\"series\":1,\"logger\":\"T12345FE\",\"first_sector\":2,\"first_time\":\"2006-10-"
              "29T04:00:00\","
              "\"last_time\":\"2006-10-29T04:10:00\",\"records\":2,\"heads\":[\"M1\",\"T1\"]}\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(ArchiveSubcommands, ExportWritesTheFileAndPrintsItsPath) {
  fs::create_directory(dir_.path() / "out");
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* path;  // within the test's folder
    const char* contents;
  } cases[] = {
      {"the current folder",
       {"export", "1"},
       "T12345FE_2006_10_29_4_0_0.txt",
       "  date      time  \tM1\tT1\t\r\n2006-10-29  4:0:0 \t99.7\t0.0\t\r\n"
       "2006-10-29  4:10:0 \tERR009\tERR00\t\r\n"},
      {"a folder, as CSV in permittivity",
       {"export", "1", "--format", "csv", "--eps", "--output", "out"},
       "out/T12345FE_2006_10_29_4_0_0.csv",
       "time,E1,T1 [°C],errors\r\n2006-10-29T04:00:00,80.00,0.0,\r\n"
       "2006-10-29T04:10:00,,,E1=ERR009 T1=ERR00\r\n"},
      {"a file, from a time on",
       {"export", "1", "--from", "2006-10-29T04:05:00", "--output", "out/late.txt"},
       "out/late.txt",
       "  date      time  \tM1\tT1\t\r\n2006-10-29  4:10:0 \tERR009\tERR00\t\r\n"},
      {"up to a time",
       {"export", "2", "--format", "measurement", "--to", "2006-03-18 12:00"},
       "address-11_2006_3_18_12_0_0.txt",
       "  date      time  \tS1\t9C1\t\r\n2006-3-18  12:0:0 \t7\t0\t\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--archive", archive_});
    const CliResult run = Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const fs::path written = dir_.path() / c.path;
    EXPECT_EQ(run.out, written.string() + "\n");
    EXPECT_EQ(FileContents(written.string()), c.contents);
  }
}

// The loggers' standard time is the PC's (TZ): +01:00 here, so the
// record shown at 04:00 on 2006-10-29 (standard time) is 03:00 UTC.
TEST_F(ArchiveSubcommands, ExportOfALoggerGivesItsRecordsInTheFieldsFormats) {
  const std::vector<std::pair<std::string, std::string>> berlin{{"TZ", "Europe/Berlin"}};
  CliResult run =
      Run({"export", "--logger", "T12345FE", "--format", "csv", "--archive", archive_}, berlin);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, (dir_.path() / "T12345FE.csv").string() + "\n" +
                         (dir_.path() / "T12345FE.datapackage.json").string() + "\n");
  EXPECT_EQ(FileContents((dir_.path() / "T12345FE.csv").string()),
            "time,time_utc,M1 [%],T1 [\u00B0C],errors,qc\r\n"
            "2006-10-29T04:00:00,2006-10-29T03:00:00Z,99.7,0.0,,M1:range_high\r\n"
            "2006-10-29T04:10:00,2006-10-29T03:10:00Z,,,M1=ERR009 T1=ERR00,\r\n");

  fs::create_directory(dir_.path() / "out");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"export", "--logger", "T12345FE", "--format", "netcdf", "--output", "out"},
           {"export", "1", "--format", "netcdf", "--output", "out/one.nc", "--to",
            "2006-10-29T03:05:00Z"}}) {
    std::vector<std::string> with_archive = args;
    with_archive.insert(with_archive.end(), {"--archive", archive_});
    run = Run(with_archive, berlin);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string path = run.out.substr(0, run.out.size() - 1);
    const CliResult dump =
        testing_support::RunCli("/usr/bin/ncdump", {{"-v", "time", path}, "", {}});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const bool whole = args[1] == "--logger";
    EXPECT_NE(dump.out.find(whole ? "time = 1162090800, 1162091400 ;" : "time = 1162090800 ;"),
              std::string::npos)
        << dump.out;
    EXPECT_NE(dump.out.find(":history = \"20"), std::string::npos);
    EXPECT_NE(dump.out.find(" datalogger-cli export " + args[1]), std::string::npos);
    EXPECT_NE(dump.out.find(":source = \"datalogger-cli " DATALOGGER_VERSION "\""),
              std::string::npos);
  }
}

// A station as a collect noted it: its keys, T12345FE's depths and sensor,
// and the offset its visit stored (+02:00, not the PC's +01:00).
TEST_F(ArchiveSubcommands, ExportOfAStationTakesItsKeysFromTheArchive) {
  {
    auto store = archive::OpenArchive(archive_);
    store->NoteStation({"Karolinenfeld",
                        "/dev/ttyUSB0",
                        47.8912,
                        12.1234,
                        475.0,
                        7200,
                        0,
                        {{"T12345FE", {0.05}, {"TDR-1"}}}},
                       std::chrono::system_clock::now());
    store->NameLogger("T12345FE", "Karolinenfeld");
    archive::SyncLogEntry visit;
    visit.logger = "T12345FE";
    visit.series = 1;
    visit.complete = true;
    visit.utc_offset_s = 7200;
    store->LogSync(visit);
  }
  const std::vector<std::pair<std::string, std::string>> berlin{{"TZ", "Europe/Berlin"}};
  CliResult run = Run(
      {"export", "--station", "Karolinenfeld", "--format", "csv", "--archive", archive_}, berlin);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FileContents((dir_.path() / "Karolinenfeld.csv").string()),
            "logger,time,time_utc,M1 [%],T1 [\u00B0C],errors,qc\r\n"
            "T12345FE,2006-10-29T04:00:00,2006-10-29T02:00:00Z,99.7,0.0,,M1:range_high\r\n"
            "T12345FE,2006-10-29T04:10:00,2006-10-29T02:10:00Z,,,M1=ERR009 T1=ERR00,\r\n");

  run = Run({"export", "--station", "Karolinenfeld", "--format", "ismn", "--output", "ismn",
             "--archive", archive_},
            berlin);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string folder = Folder() + "/ismn/datalogger/Karolinenfeld/";
  const std::string header =
      "datalogger datalogger Karolinenfeld 47.8912 12.1234 475 "
      "0.050000 0.050000 TDR-1\n";
  EXPECT_EQ(run.out, folder +
                         "datalogger_datalogger_Karolinenfeld_sm_0.050000_0.050000_TDR-1_"
                         "20061029_20061029.stm\n" +
                         folder +
                         "datalogger_datalogger_Karolinenfeld_ts_0.050000_0.050000_TDR-1_"
                         "20061029_20061029.stm\n");
  EXPECT_EQ(FileContents(folder + "datalogger_datalogger_Karolinenfeld_sm_0.050000_0.050000_TDR-1_"
                                  "20061029_20061029.stm"),
            header + "2006/10/29 02:00 0.9970 C02 M\n2006/10/29 02:10 -9999 M ERR009\n");
}

TEST_F(ArchiveSubcommands, NothingWrittenEndsWith1AndAUsageErrorWith2) {
  const std::string text_file = (dir_.path() / "notes.txt").string();
  std::ofstream(text_file) << "not an archive\n";
  const std::string missing = (dir_.path() / "nowhere" / "archive.sqlite").string();
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;  // a part of standard error
  } cases[] = {
      {"an unknown series", {"export", "7", "--archive", archive_}, 1, "holds no series 7"},
      {"no record in the range",
       {"export", "1", "--archive", archive_, "--from", "2007-01-01T00:00:00"},
       1,
       "series 1 holds no record from 2007-01-01T00:00:00; nothing written"},
      {"an archive that is not there", {"export", "1", "--archive", missing}, 1, missing},
      {"listing an archive that is not there",
       {"archive", "list", "--archive", missing},
       1,
       missing},
      {"a file that is not an archive",
       {"export", "1", "--archive", text_file},
       1,
       "not an archive"},
      {"listing a file that is not an archive",
       {"archive", "list", "--archive", text_file},
       1,
       text_file},
      {"a folder that is not there",
       {"export", "1", "--archive", archive_, "--output", "none/x.txt"},
       1,
       "cannot write none/x.txt"},
      {"a malformed time",
       {"export", "1", "--archive", archive_, "--from", "2006-13-01T00:00:00"},
       2,
       "--from takes a time"},
      {"a time with a zone",
       {"export", "1", "--archive", archive_, "--to", "2006-10-29T02:00:00Z"},
       2,
       "--to takes a time"},
      {"from after to",
       {"export", "1", "--archive", archive_, "--from", "2006-10-29T03:00:00", "--to",
        "2006-10-29T02:00:00"},
       2,
       "--from 2006-10-29T03:00:00 lies after --to 2006-10-29T02:00:00"},
      {"an unknown format",
       {"export", "1", "--archive", archive_, "--format", "xlsx"},
       2,
       "unknown format 'xlsx'"},
      {"no series", {"export", "--archive", archive_}, 2, "missing argument SERIES"},
      {"a series that is no number", {"export", "one", "--archive", archive_}, 2, "not 'one'"},
      {"series 0", {"export", "0", "--archive", archive_}, 2, "not '0'"},
      // Every positive number is a series, held or not.
      {"the largest id",
       {"export", "9223372036854775807", "--archive", archive_},
       1,
       "holds no series 9223372036854775807"},
      {"a number beyond any id",
       {"export", "99999999999999999999", "--archive", archive_},
       1,
       "holds no series 99999999999999999999"},
      {"an empty archive location", {"export", "1", "--archive", ""}, 2, "--archive needs a value"},
      {"listing an empty archive location", {"archive", "list", "--archive", ""}, 2, "usage"},
      // The path written is printed as one line.
      {"a newline in the output",
       {"export", "1", "--archive", archive_, "--output", "a\nb.txt"},
       2,
       "--output holds a control character"},
      // The same checks for the field's formats.
      {"an empty archive location of a logger's export",
       {"export", "--logger", "T12345FE", "--format", "csv", "--archive", ""},
       2,
       "--archive needs a value"},
      {"an empty station",
       {"export", "--station", "", "--archive", archive_},
       2,
       "--station needs a value"},
      {"a newline in a station's output",
       {"export", "--station", "Karolinenfeld", "--format", "csv", "--archive", archive_,
        "--output", "a\nb.csv"},
       2,
       "--output holds a control character"},
      {"a series in netcdf with a sign",
       {"export", "+1", "--format", "netcdf", "--archive", archive_},
       2,
       "not '+1'"},
      {"an unknown option",
       {"export", "1", "--archive", archive_, "--all"},
       2,
       "unknown option '--all'"},
      {"an option without its value", {"export", "1", "--archive"}, 2, "--archive needs a value"},
      {"archive without list", {"archive", "--archive", archive_}, 2, "missing argument list"},
      {"list with an unknown option", {"archive", "list", "--eps"}, 2, "unknown option '--eps'"},
      {"a station the archive does not know",
       {"export", "--station", "Karolinenfeld", "--format", "csv", "--archive", archive_},
       1,
       "knows no station Karolinenfeld"},
      {"a logger without series",
       {"export", "--logger", "T9", "--format", "netcdf", "--archive", archive_},
       1,
       "holds no logger T9"},
      {"ismn without the station's keys",
       {"export", "--logger", "T12345FE", "--format", "ismn", "--archive", archive_},
       1,
       "ismn needs the station file's latitude, longitude, depths (T12345FE: M1 T1) of logger "
       "T12345FE; nothing written"},
      {"a logger's span without records",
       {"export", "--logger", "T12345FE", "--format", "csv", "--from", "2007-01-01T00:00:00Z",
        "--archive", archive_},
       1,
       "logger T12345FE holds no record from 2007-01-01T00:00:00Z; nothing written"},
      {"a logger's measurement file",
       {"export", "--logger", "T12345FE", "--archive", archive_},
       2,
       "the measurement file takes one series"},
      {"ismn in permittivity",
       {"export", "--logger", "T12345FE", "--format", "ismn", "--eps", "--archive", archive_},
       2,
       "ismn holds moisture"},
      {"a network for csv",
       {"export", "--logger", "T12345FE", "--format", "csv", "--network", "n", "--archive",
        archive_},
       2,
       "--network is for --format ismn"},
      // Means are of a logger's or station's records, in CSV or netCDF.
      {"means of one series",
       {"export", "1", "--format", "csv", "--mean", "hour", "--archive", archive_},
       2,
       "--mean takes a whole logger or station (--logger L, --station S), not one series"},
      {"means of one series in netcdf",
       {"export", "1", "--format", "netcdf", "--mean", "day", "--archive", archive_},
       2,
       "not one series"},
      {"means in the measurement file",
       {"export", "--logger", "T12345FE", "--mean", "day", "--archive", archive_},
       2,
       "--mean is for --format csv or netcdf, not measurement"},
      {"means of one series in the measurement file",
       {"export", "1", "--mean", "hour", "--archive", archive_},
       2,
       "--mean is for --format csv or netcdf, not measurement"},
      {"means in ismn",
       {"export", "--station", "Karolinenfeld", "--format", "ismn", "--mean", "hour", "--archive",
        archive_},
       2,
       "--mean is for --format csv or netcdf, not ismn"},
      {"means of a week",
       {"export", "--logger", "T12345FE", "--format", "csv", "--mean", "week", "--archive",
        archive_},
       2,
       "--mean takes hour or day, not 'week'"},
      {"means of nothing",
       {"export", "--logger", "T12345FE", "--format", "csv", "--mean"},
       2,
       "--mean needs a value"},
      {"UTC from after UTC to",
       {"export", "--logger", "T12345FE", "--format", "csv", "--from", "2006-10-29T03:00:00Z",
        "--to", "2006-10-29T02:00:00Z", "--archive", archive_},
       2,
       "--from 2006-10-29T03:00:00Z lies after --to 2006-10-29T02:00:00Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // Nothing was created: not the missing archive, nor any export.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "store"}));
}

// An export writes a regular file or a new name, through a temporary file
// and a rename; never over the archive it reads, a device or a FIFO, and
// a symlink's target is written, the link kept.
TEST_F(ArchiveSubcommands, ExportWritesOnlyARegularFileNeverTheArchive) {
  const fs::path dir = dir_.path();
  const std::string archive_bytes = FileContents(archive_);
  fs::create_symlink(archive_, dir / "archive-link");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::ofstream(dir / "old.txt") << "old\n";
  fs::create_symlink("old.txt", dir / "old-link");
  fs::create_symlink("new.txt", dir / "dangling-link");
  const struct {
    const char* name;
    std::string output;
    std::string message;    // empty: written
    fs::path written = {};  // the file that gets the export
  } cases[] = {
      {"the archive read", archive_, "it is the archive being read"},
      {"a link to the archive", (dir / "archive-link").string(), "it is the archive being read"},
      {"a device", "/dev/null", "not a regular file"},
      {"a FIFO", (dir / "fifo").string(), "not a regular file"},
      {"a link to a file", (dir / "old-link").string(), "", dir / "old.txt"},
      {"a link to a new name", (dir / "dangling-link").string(), "", dir / "new.txt"},
  };
  // A series, and a logger's records in the field's formats: one rule for both.
  const std::vector<std::vector<std::string>> exports = {
      {"export", "1"}, {"export", "--logger", "T12345FE", "--format", "csv"}};
  for (const auto& c : cases)
    for (const auto& words : exports) {
      SCOPED_TRACE(c.name + (" / " + words[1]));
      std::vector<std::string> args = words;
      args.insert(args.end(), {"--archive", archive_, "--output", c.output});
      const CliResult run = Run(args);
      if (c.message.empty()) {
        EXPECT_EQ(run.status, 0) << run.err;
        // A CSV of the field's formats has its data package beside it.
        const std::string package =
            words[1] == "1" ? "" : c.written.string() + ".datapackage.json\n";
        EXPECT_EQ(run.out, c.written.string() + "\n" + package);
        EXPECT_NE(FileContents(c.written.string()).find("M1"), std::string::npos);
        EXPECT_TRUE(fs::is_symlink(c.output));
      } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("cannot write " + c.output + ": " + c.message), std::string::npos)
            << run.err;
      }
    }
  EXPECT_EQ(FileContents(archive_), archive_bytes);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_EQ(Run({"archive", "list", "--archive", archive_}).status, 0);
}

// Under a file-size limit (`ulimit -f`) a write past it fails as on a full
// disk: every format tells it, naming the file it would have written, and
// leaves no part file nor a folder of its own.
TEST_F(ArchiveSubcommands, AFileSizeLimitFailsEveryExportWithAWordAndLeavesNothing) {
  archive::SeriesId series = 0;
  {
    auto store = archive::OpenArchive(archive_);
    // Twenty thousand records: each file of them is far over the limit.
    std::vector<archive::Record> records;
    for (std::uint32_t i = 0; i < 20000; ++i) records.push_back({215409600 + 600 * i, {8000, 2732}});
    series = store->AddSeries({"T7000007", 0, records.front().time},
                              {0x01, 0x01, 0, 0, 0, 0, 0, 0, 0});
    store->CommitBlocks(series, records, {0, 0, records.size(), records.back().time});
    store->NoteStation({"Wiesenfeld", "/dev/ttyUSB0", 47.8912, 12.1234, 475.0, 3600, 0,
                        {{"T7000007", {0.05}, {"TDR-1"}}}},
                       std::chrono::system_clock::now());
    store->NameLogger("T7000007", "Wiesenfeld");
  }
  const fs::path out = dir_.path() / "out";
  const std::string ismn =
      "out/ismn/datalogger/Wiesenfeld/datalogger_datalogger_Wiesenfeld_sm_0.050000_0.050000_TDR-1_";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string named;  // the start of the file the message names
  } cases[] = {
      {"measurement", {"export", std::to_string(series), "--output", "out/a.txt"}, "out/a.txt"},
      {"csv of a series",
       {"export", std::to_string(series), "--format", "csv", "--output", "out/a.csv"},
       "out/a.csv"},
      {"csv", {"export", "--logger", "T7000007", "--format", "csv", "--output", "out/b.csv"},
       "out/b.csv"},
      {"netcdf", {"export", "--logger", "T7000007", "--format", "netcdf", "--output", "out/b.nc"},
       "out/b.nc"},
      {"ismn",
       {"export", "--station", "Wiesenfeld", "--format", "ismn", "--output", "out/ismn"},
       ismn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out);
    fs::create_directory(out);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--archive", archive_});
    const CliResult run =
        testing_support::RunCli(DATALOGGER_CLI, {args, "", {}, std::uint64_t{128} * 1024});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string told = "datalogger-cli export: cannot write " + c.named;
    EXPECT_EQ(run.err.rfind(told, 0), 0u) << run.err;
    EXPECT_TRUE(run.err.ends_with(": the file would exceed the size limit\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(fs::is_empty(out)) << fs::directory_iterator(out)->path();
  }
}

}  // namespace
