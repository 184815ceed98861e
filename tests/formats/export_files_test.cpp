// The files of an export as they land in the folder: the ISMN files line
// by line, the CSV file, and what is left when nothing can be written.
#include "formats/export_files.h"

#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "read_back.h"
#include "station_records.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using exports::ExportStatus;
using formats::FileFormat;

using formats_test::FilesBelow;

class ExportFiles : public ::testing::Test {
 protected:
  exports::ExportOutcome Write(const formats::ExportMetadata& metadata, FileFormat format,
                               const fs::path& output) {
    const auto records = formats_test::StationRecords(metadata);
    return formats::WriteExportFiles(
        metadata, *records,
        {.format = format,
         .output = output,
         .netcdf = {},
         .flags = formats_test::CheckedFlags(
             metadata, [&] { return formats_test::StationRecords(metadata); })});
  }
  testing_support::TempCurrentDir dir_;
};

TEST_F(ExportFiles, IsmnGivesAFilePerQuantityAndDepthWithItsFlags) {
  const exports::ExportOutcome outcome =
      Write(formats_test::Station(), FileFormat::ismn, dir_.path() / "ismn");
  ASSERT_EQ(outcome.status, ExportStatus::written) << outcome.detail;
  EXPECT_EQ(outcome.records, 4u);
  const std::map<std::string, std::string> expected = formats_test::StationIsmnFiles();
  EXPECT_EQ(FilesBelow(dir_.path() / "ismn"), expected);
  EXPECT_EQ(outcome.paths.size(), expected.size());
}

// Two probes of one quantity, depth and sensor name: a file each, numbered
// after the sensor's name as the hub numbers replicates. After the clock
// was set back, the records whose time repeats or steps back are kept and
// not called good: U, or the checks' codes. The folder and files take the
// network's name, unless --network gives one.
TEST_F(ExportFiles, IsmnGivesReplicatesFilesOfTheirOwnAndNoSetBackRecordIsGood) {
  formats::ExportMetadata station = formats_test::Station();
  station.station.network.name = "SoilNet";
  station.of_station = false;
  station.loggers.pop_back();
  formats::LoggerMetadata& logger = station.loggers[0];
  // M1 and M2, both TDR-1 at 0.05 m, T1 beside them: every check runs.
  logger.versions[0] = {station.station,
                        {{0.05, "TDR-1", "", 0.5}, {0.05, "TDR-1", "", 0.5}, {0.05, "TDR-1"}}};
  const auto records = [&] {
    using formats_test::At;
    return formats_test::HeldStream({At(station, 0, {2026, 5, 1, 6, 0, 0}, {3600, 3600, 2932}),
                                     At(station, 0, {2026, 5, 1, 6, 10, 0}, {3600, 8000, 2932}),
                                     At(station, 0, {2026, 5, 1, 6, 10, 0}, {3600, 8000, 2932}),
                                     At(station, 0, {2026, 5, 1, 6, 5, 0}, {20003, 3600, 2932}),
                                     At(station, 0, {2026, 5, 1, 6, 20, 0}, {3600, 3600, 2932})});
  };
  auto stream = records();
  const exports::ExportOutcome outcome =
      formats::WriteExportFiles(station, stream,
                                {.format = FileFormat::ismn,
                                 .output = dir_.path() / "a",
                                 .netcdf = {},
                                 .flags = formats_test::CheckedFlags(station, records)});
  ASSERT_EQ(outcome.status, ExportStatus::written) << outcome.detail;
  const std::string name =
      "SoilNet/Karolinenfeld/SoilNet_SoilNet_Karolinenfeld_sm_0.050000_0.050000_TDR-1_";
  const std::string header =
      "SoilNet SoilNet Karolinenfeld 47.8912 12.1234 475 0.050000 0.050000 TDR-1\n";
  EXPECT_EQ(FilesBelow(dir_.path() / "a"),
            (std::map<std::string, std::string>{
                {name + "1_20260501_20260501.stm", header + "2026/05/01 06:00 0.4800 G M\n"
                                                            "2026/05/01 06:10 0.4800 G M\n"
                                                            "2026/05/01 06:10 0.4800 U M\n"
                                                            "2026/05/01 06:05 -9999 M ERR003\n"
                                                            "2026/05/01 06:20 0.4800 G M\n"},
                {name + "2_20260501_20260501.stm", header + "2026/05/01 06:00 0.4800 G M\n"
                                                            "2026/05/01 06:10 0.9970 C02,C03 M\n"
                                                            "2026/05/01 06:10 0.9970 C02,C03 M\n"
                                                            "2026/05/01 06:05 0.4800 U M\n"
                                                            "2026/05/01 06:20 0.4800 G M\n"},
                {"SoilNet/Karolinenfeld/SoilNet_SoilNet_Karolinenfeld_ts_0.050000_0.050000_TDR-1_"
                 "20260501_20260501.stm",
                 header + "2026/05/01 06:00 20.0000 G M\n"
                          "2026/05/01 06:10 20.0000 G M\n"
                          "2026/05/01 06:10 20.0000 U M\n"
                          "2026/05/01 06:05 20.0000 U M\n"
                          "2026/05/01 06:20 20.0000 G M\n"}}));

  stream = records();
  ASSERT_EQ(formats::WriteExportFiles(station, stream,
                                      {.format = FileFormat::ismn,
                                       .output = dir_.path() / "b",
                                       .network = "Other",
                                       .netcdf = {}})
                .status,
            ExportStatus::written);
  EXPECT_EQ(FilesBelow(dir_.path() / "b").begin()->first.substr(0, 6), "Other/");
}

TEST_F(ExportFiles, IsmnWithoutCoordinatesOrDepthsNamesThemAndWritesNothing) {
  formats::ExportMetadata station = formats_test::Station();
  station.loggers[0].versions[0].station.latitude.reset();
  station.loggers[0].versions[0].places[1].depth.reset();
  station.loggers[1].versions[0].places[0].depth.reset();
  const exports::ExportOutcome outcome = Write(station, FileFormat::ismn, dir_.path() / "ismn");
  EXPECT_EQ(outcome.status, ExportStatus::missing_metadata);
  EXPECT_EQ(outcome.detail, "latitude, depths (T12345FE: M2, T2: T1)");
  EXPECT_FALSE(fs::exists(dir_.path() / "ismn"));
}

// What ISMN needs is needed where records took it: a version without a
// depth counts only when a record of the channel held it.
TEST_F(ExportFiles, IsmnNamesWhatTheVersionsOfTheRecordsLack) {
  formats::ExportMetadata station = formats_test::Station();
  formats::LoggerVersion later = station.loggers[0].versions[0];
  later.places[2].depth.reset();
  station.loggers[0].versions.push_back(later);
  EXPECT_EQ(Write(station, FileFormat::ismn, dir_.path() / "unused").status, ExportStatus::written);

  const auto at = [&](std::size_t version) {
    formats_test::HeldRecord record =
        formats_test::At(station, 0, {2026, 5, 1, 6, 0, 0}, {3600, 8000, 2932});
    record.version = version;
    return record;
  };
  formats_test::HeldStream records({at(0), at(1)});
  const exports::ExportOutcome outcome = formats::WriteExportFiles(
      station, records, {.format = FileFormat::ismn, .output = dir_.path() / "used", .netcdf = {}});
  EXPECT_EQ(outcome.status, ExportStatus::missing_metadata);
  EXPECT_EQ(outcome.detail, "depths (T12345FE: T1)");
  EXPECT_FALSE(fs::exists(dir_.path() / "used"));
}

TEST_F(ExportFiles, NamesFromOutsideStayInTheOutputFolder) {
  formats::ExportMetadata station = formats_test::Station();
  station.station.name = "../up/Karo linenfeld";
  station.loggers[0].versions[0].places[0].sensor = "../../x";
  ASSERT_EQ(Write(station, FileFormat::ismn, dir_.path() / "out").status, ExportStatus::written);
  ASSERT_EQ(Write(station, FileFormat::csv, dir_.path() / "out").status, ExportStatus::written);
  for (const auto& [name, bytes] : FilesBelow(dir_.path())) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name.rfind("out/", 0), 0u);
  }
  EXPECT_TRUE(fs::exists(dir_.path() / "out" / ".._up_Karo_linenfeld.csv"));
  EXPECT_TRUE(fs::exists(dir_.path() / "out" / "datalogger" / ".._up_Karo_linenfeld" /
                         "datalogger_datalogger_.._up_Karo_linenfeld_sm_0.050000_0.050000_.._.._"
                         "x_20260501_20260502.stm"));
}

TEST_F(ExportFiles, CsvOfAStationIsOneFileInTheFolder) {
  const exports::ExportOutcome outcome =
      Write(formats_test::Station(), FileFormat::csv, dir_.path());
  ASSERT_EQ(outcome.status, ExportStatus::written) << outcome.detail;
  ASSERT_EQ(outcome.paths.size(), 2u);
  EXPECT_EQ(outcome.paths[0], dir_.path() / "Karolinenfeld.csv");
  EXPECT_EQ(outcome.paths[1], dir_.path() / "Karolinenfeld.datapackage.json");
  EXPECT_EQ(dir_.Read("Karolinenfeld.csv"),
            "logger,time,time_utc,M1 [%],M2 [%],T1 [\u00B0C],errors,qc\r\n"
            "T12345FE,2026-05-01T08:00:00,2026-05-01T06:00:00Z,48.0,99.7,20.0,,M2:range_high\r\n"
            "T2,2026-05-01T08:00:00,2026-05-01T06:00:00Z,,,10.0,,\r\n"
            "T12345FE,2026-05-01T08:10:00,2026-05-01T06:10:00Z,,-5.2,,M1=ERR003 T1=ERR00,"
            "M2:range_low\r\n"
            "T12345FE,2026-05-02T02:10:00,2026-05-02T00:10:00Z,48.0,,70.0,,T1:range_high\r\n");
}

// Beside the CSV, its Frictionless Data Package: the CSV as a tabular
// resource whose schema names the header's columns in order, and the
// network's licence, title, citation and contributors where the station
// file gives them (nothing of them where it does not).
TEST_F(ExportFiles, CsvHasItsDataPackageBesideIt) {
  formats::ExportMetadata station = formats_test::Station();
  formats::ExportMetadata logger = station;
  logger.of_station = false;
  logger.loggers.pop_back();
  archive::NetworkInfo& network = station.station.network;
  network.title = "SoilNet-Alpen soil moisture";
  network.license = "CC-BY-4.0";
  network.citation = "SoilNet-Alpen (2026)";
  network.doi = "10.5281/zenodo.1234567";
  network.creator_name = "A. Creator";
  network.creator_email = "creator@example.org";
  network.institution = "Alpine Institute";
  network.publisher_name = "B. Publisher";
  const struct {
    const char* name;
    const formats::ExportMetadata* metadata;
    fs::path output;
    const char* csv;
    const char* package;
  } cases[] = {
      {"station", &station, dir_.path(), "Karolinenfeld.csv", "Karolinenfeld.datapackage.json"},
      {"logger", &logger, dir_.path() / "soil.csv", "soil.csv", "soil.datapackage.json"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto records = formats_test::StationRecords(*c.metadata);
    const exports::ExportOutcome outcome = formats::WriteExportFiles(
        *c.metadata, *records,
        {.format = FileFormat::csv, .output = c.output, .netcdf = {}, .created = 1798718400});
    ASSERT_EQ(outcome.status, ExportStatus::written) << outcome.detail;
    ASSERT_EQ(outcome.paths, (std::vector<fs::path>{dir_.path() / c.csv, dir_.path() / c.package}));
    const nlohmann::json package = nlohmann::json::parse(dir_.Read(c.package));
    ASSERT_EQ(package["resources"].size(), 1u);
    const nlohmann::json& resource = package["resources"][0];
    EXPECT_EQ(resource["path"], c.csv);
    EXPECT_EQ(resource["profile"], "tabular-data-resource");
    EXPECT_EQ(resource["format"], "csv");
    EXPECT_EQ(resource["encoding"], "utf-8");
    EXPECT_EQ(resource["dialect"]["delimiter"], ",");
    EXPECT_EQ(resource["dialect"]["lineTerminator"], "\r\n");
    // The fields are the header's columns, in order.
    const std::string csv = dir_.Read(c.csv);
    std::string header;
    for (const auto& field : resource["schema"]["fields"])
      header += (header.empty() ? "" : ",") + field["name"].get<std::string>();
    EXPECT_EQ(header + "\r\n", csv.substr(0, csv.find('\n') + 1));
    for (const auto& field : resource["schema"]["fields"]) {
      const std::string name = field["name"];
      SCOPED_TRACE(name);
      const std::string type = field["type"];
      EXPECT_EQ(type, name.starts_with("time")               ? "datetime"
                      : name == "logger" || name == "errors" || name == "qc" ? "string"
                                                             : "number");
      // "M1 [%]": the unit in the description.
      if (const std::size_t open = name.find(" ["); open != std::string::npos) {
        const std::string unit = name.substr(open + 2, name.size() - open - 3);
        EXPECT_NE(field["description"].get<std::string>().find("unit: " + unit), std::string::npos);
      }
    }
    if (c.metadata == &logger) {
      // No [network] table: a title of the export's own, nothing invented.
      EXPECT_EQ(package["title"], "Soil measurements of logger T12345FE");
      for (const char* key : {"licenses", "sources", "contributors", "id"})
        EXPECT_FALSE(package.contains(key)) << key;
      continue;
    }
    EXPECT_EQ(package["profile"], "tabular-data-package");
    EXPECT_EQ(package["name"], "karolinenfeld");
    EXPECT_EQ(package["title"], "SoilNet-Alpen soil moisture");
    EXPECT_EQ(package["created"], "2026-12-31T12:00:00Z");
    EXPECT_EQ(package["id"], "https://doi.org/10.5281/zenodo.1234567");
    using nlohmann::json;
    EXPECT_EQ(package["licenses"], json::array({{{"name", "CC-BY-4.0"}}}));
    EXPECT_EQ(package["sources"],
              json::array({{{"title", "SoilNet-Alpen (2026)"},
                            {"path", "https://doi.org/10.5281/zenodo.1234567"}}}));
    EXPECT_EQ(package["contributors"],
              json::array({{{"title", "A. Creator"},
                            {"role", "author"},
                            {"email", "creator@example.org"},
                            {"organization", "Alpine Institute"}},
                           {{"title", "B. Publisher"}, {"role", "publisher"}}}));
  }

  // A package that cannot be written fails the export, which leaves no CSV.
  fs::create_directory(dir_.path() / "blocked.datapackage.json");
  const auto records = formats_test::StationRecords(logger);
  const exports::ExportOutcome blocked = formats::WriteExportFiles(
      logger, *records,
      {.format = FileFormat::csv, .output = dir_.path() / "blocked.csv", .netcdf = {}});
  EXPECT_EQ(blocked.status, ExportStatus::cannot_write);
  EXPECT_EQ(blocked.path, dir_.path() / "blocked.datapackage.json");
  EXPECT_FALSE(fs::exists(dir_.path() / "blocked.csv"));
}

// Writes fail past `bytes` in a file while it lives, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    signal_ = std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, signal_);
  }

 private:
  rlimit previous_{};
  void (*signal_)(int);
};

// No records, no folder to write in, a disk that takes no more: no file
// under a final name, and a file already there stays as it was.
TEST_F(ExportFiles, NothingIsLeftUnderAFinalNameWhenNothingIsWritten) {
  formats::ExportMetadata one = formats_test::Station();
  one.of_station = false;
  one.loggers.pop_back();
  for (const FileFormat format : {FileFormat::csv, FileFormat::netcdf, FileFormat::ismn}) {
    SCOPED_TRACE(static_cast<int>(format));
    const fs::path folder = dir_.path() / "out";
    fs::remove_all(folder);
    fs::create_directories(folder / "datalogger" / "T12345FE");
    formats_test::HeldStream none({});
    EXPECT_EQ(
        formats::WriteExportFiles(one, none, {.format = format, .output = folder, .netcdf = {}})
            .status,
        ExportStatus::no_records);
    EXPECT_TRUE(FilesBelow(folder).empty());
    if (format != FileFormat::ismn) {  // ISMN makes its folders
      EXPECT_EQ(Write(one, format, folder / "missing" / "x").status, ExportStatus::cannot_write);
    }

    // The file of the same name as one written before stays as it was.
    const fs::path earlier =
        format == FileFormat::ismn
            ? folder / "datalogger" / "T12345FE" /
                  "datalogger_datalogger_T12345FE_sm_0.050000_0.050000_TDR-1_20260501_20260502.stm"
            : folder / formats::ExportName(one, format);
    std::ofstream(earlier) << "as it was";
    one.station.name = "T12345FE";
    exports::ExportOutcome full;
    {
      const FileSizeLimit limit(100);
      full = Write(one, format, folder);
    }
    EXPECT_EQ(full.status, ExportStatus::cannot_write);
    EXPECT_NE(full.detail, "");
    const auto left = FilesBelow(folder);
    EXPECT_EQ(left.size(), 1u);
    EXPECT_EQ(left.at(fs::relative(earlier, folder).string()), "as it was");
  }
}

// A CSV of means has its own columns, and its data package says so.
TEST_F(ExportFiles, ACsvOfMeansHasItsOwnColumnsInItsDataPackage) {
  formats::ExportMetadata logger = formats_test::Station();
  logger.of_station = false;
  logger.loggers.pop_back();
  const auto records = formats_test::StationRecords(logger);
  const exports::ExportOutcome outcome = formats::WriteExportFiles(
      logger, *records,
      {.format = FileFormat::csv,
       .output = dir_.path() / "hourly.csv",
       .mean = formats::MeanPeriod::hour,
       .netcdf = {}});
  ASSERT_EQ(outcome.status, ExportStatus::written) << outcome.detail;
  const nlohmann::json package = nlohmann::json::parse(dir_.Read("hourly.datapackage.json"));
  std::string header;
  for (const auto& field : package["resources"][0]["schema"]["fields"]) {
    const std::string name = field["name"];
    header += (header.empty() ? "" : ",") + name;
    EXPECT_EQ(field["type"], name == "time_utc"      ? "datetime"
                             : name.ends_with("_n") ? "integer"
                                                    : "number")
        << name;
  }
  const std::string csv = dir_.Read("hourly.csv");
  EXPECT_EQ(header + "\r\n", csv.substr(0, csv.find('\n') + 1));
}

TEST_F(ExportFiles, NetcdfOfSeveralLoggersNeedsAFolder) {
  const exports::ExportOutcome outcome =
      Write(formats_test::Station(), FileFormat::netcdf, dir_.path() / "station.nc");
  EXPECT_EQ(outcome.status, ExportStatus::needs_folder);
  EXPECT_FALSE(fs::exists(dir_.path() / "station.nc"));
}

// The netCDF library keeps its open files in lists of its own: a web page's
// downloads on several threads at once must not meet in it.
TEST_F(ExportFiles, NetcdfExportsOnSeveralThreadsAtOnceAreEachWhole) {
  constexpr int kThreads = 8;
  constexpr int kEach = 10;
  const formats::ExportMetadata station = formats_test::Station();
  std::vector<std::vector<exports::ExportOutcome>> outcomes(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const fs::path folder = dir_.path() / (std::to_string(t) + "-" + std::to_string(i));
        fs::create_directory(folder);
        outcomes[t].push_back(Write(station, FileFormat::netcdf, folder));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& of_thread : outcomes) {
    for (const exports::ExportOutcome& outcome : of_thread) {
      ASSERT_EQ(outcome.status, ExportStatus::written) << outcome.detail;
      EXPECT_EQ(outcome.records, 4u);
    }
  }
}

}  // namespace
