// A station's export from what the archive knows of it: the station's keys
// and its loggers' depths and sensors as a collect noted them, each
// logger's times in UTC by the offset its visits stored; and a series whose
// clock was set back exported whole, across the chunks it is read in. On
// every back end.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "archive_station.h"
#include "formats/archive_stream.h"
#include "formats/records_export.h"
#include "logger/utc_time.h"
#include "read_back.h"
#include "station_records.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using exports::ExportStatus;
using formats::FileFormat;
using formats::RecordsExportRequest;
using nlohmann::json;

constexpr std::int64_t k0600 = 1777615200;  // 2026-05-01T06:00:00Z

using formats_test::Seen;
using quality::BitOf;
using quality::Flag;

class StationExport : public formats_test::ArchiveStation {
 protected:
  // The station of station_records.h as collect notes it: T12345FE with
  // M1, M2 and T1 (a second series without M2), an hour ahead of UTC; T2
  // with T1, two hours ahead. The station's first keys are replaced by
  // those of a later run, a day before the records.
  void StoreKarolinenfeld() {
    Store("T12345FE", 0, {0x03, 0x01}, 3600,
          {{k0600, {3600, 8000, 2932}}, {k0600 + 600, {20003, 100, 3801}}});
    Store("T12345FE", 4, {0x01, 0x01}, 3600, {{k0600 + 65400, {3600, 3432}}});
    Store("T2", 0, {0, 0x01}, 7200, {{k0600, {2832}}});
    archive::StationInfo station{"Karolinenfeld", "/dev/ttyUSB0", 47.0, 12.0, 400.0, 3600, 0, {}};
    const auto seen = Seen(k0600 - 2 * 86400);
    store_->NoteStation(station, seen);
    station.latitude = 47.8912;
    station.longitude = 12.1234;
    station.elevation = 475.0;
    // M1 with a saturation and T1 beside it: every check runs over it.
    station.loggers = {{"T12345FE", {0.05, 0.20}, {"TDR-1"}, {}, {0.5}}, {"T2", {0.10}, {}}};
    store_->NoteStation(station, seen + std::chrono::hours(24));
    store_->NameLogger("T12345FE", "Karolinenfeld");
    store_->NameLogger("T2", "Karolinenfeld");
  }

  // Probes reinstalled at 06:20 UTC, deeper, with other sensors, and the
  // station's elevation corrected: the records before keep the first
  // version's places, those from then on take the second's. Only the
  // second gives M1 a saturation: every check runs over its records alone.
  void StoreReinstalled() {
    Store("T12345FE", 0, {0x01, 0x01}, 3600,
          {{k0600, {3600, 2932}},
           {k0600 + 600, {20003, 3801}},
           {k0600 + 1200, {3600, 2932}},
           {k0600 + 1800, {3432, 3432}}});
    archive::StationInfo station{
        "Karolinenfeld", "/dev/ttyUSB0", 47.8912, 12.1234,
        475.0,           3600,           0,       {{"T12345FE", {0.05}, {"TDR-1"}}}};
    store_->NoteStation(station, Seen(k0600 - 86400));
    station.elevation = 476.0;
    station.loggers = {{"T12345FE", {0.10}, {"TDR-2"}, {}, {0.5}}};
    store_->NoteStation(station, Seen(k0600 + 1200));
    store_->NameLogger("T12345FE", "Karolinenfeld");
  }
};

TEST_P(StationExport, IsmnFilesTakeTheStationsKeysLineByLine) {
  StoreKarolinenfeld();
  const exports::ExportOutcome outcome =
      Export("Karolinenfeld", FileFormat::ismn, dir_.path() / "ismn");
  ASSERT_EQ(outcome.status, ExportStatus::written) << outcome.detail;
  EXPECT_EQ(outcome.records, 4u);
  EXPECT_EQ(formats_test::FilesBelow(dir_.path() / "ismn"), formats_test::StationIsmnFiles());
  // Its files are told as the folder they went into.
  EXPECT_EQ(exports::ExportText(outcome), "written " + std::to_string(outcome.paths.size()) +
                                              " files into " + (dir_.path() / "ismn").string() +
                                              " (4 records)");
}

TEST_P(StationExport, NetcdfFilesTakeTheStationsKeysAndEachLoggersOffset) {
  StoreKarolinenfeld();
  const exports::ExportOutcome outcome = Export("Karolinenfeld", FileFormat::netcdf, dir_.path());
  ASSERT_EQ(outcome.status, ExportStatus::written) << outcome.detail;
  ASSERT_EQ(outcome.paths, (std::vector<fs::path>{dir_.path() / "Karolinenfeld_T12345FE.nc",
                                                  dir_.path() / "Karolinenfeld_T2.nc"}));
  const json first = formats_test::ReadBack(outcome.paths[0]);
  const json second = formats_test::ReadBack(outcome.paths[1]);
  // Two instances of one station, each with an id of its own.
  EXPECT_EQ(first["variables"]["station_name"]["values"], "Karolinenfeld T12345FE");
  EXPECT_EQ(second["variables"]["station_name"]["values"], "Karolinenfeld T2");
  for (const json* file : {&first, &second}) {
    const json& v = (*file)["variables"];
    EXPECT_EQ(v["station_name"]["attributes"]["cf_role"], "timeseries_id");
    EXPECT_EQ(v["lat"]["values"], 47.8912);
    EXPECT_EQ(v["lon"]["values"], 12.1234);
    EXPECT_EQ(v["alt"]["values"], 475.0);
  }
  const json& v = first["variables"];
  EXPECT_EQ(v["time"]["values"], json({k0600, k0600 + 600, k0600 + 65400}));
  EXPECT_EQ(v["M1_depth"]["values"], 0.05f);
  EXPECT_EQ(v["M2_depth"]["values"], 0.2f);
  EXPECT_EQ(v["T1_depth"]["values"], 0.05f);
  EXPECT_EQ(v["M1"]["attributes"]["sensor"], "TDR-1");
  EXPECT_EQ(second["variables"]["time"]["values"], json({k0600}));
  EXPECT_EQ(second["variables"]["T1_depth"]["values"], 0.1f);
}

TEST_P(StationExport, CsvNamesEachRecordsLoggerWithItsUtcTime) {
  StoreKarolinenfeld();
  const exports::ExportOutcome outcome =
      Export("Karolinenfeld", FileFormat::csv, dir_.path() / "station.csv");
  ASSERT_EQ(outcome.status, ExportStatus::written) << outcome.detail;
  EXPECT_EQ(dir_.Read("station.csv"),
            "logger,time,time_utc,M1 [%],M2 [%],T1 [\u00B0C],errors,qc\r\n"
            "T12345FE,2026-05-01T08:00:00,2026-05-01T06:00:00Z,48.0,99.7,20.0,,M2:range_high\r\n"
            "T2,2026-05-01T09:00:00,2026-05-01T06:00:00Z,,,10.0,,\r\n"
            "T12345FE,2026-05-01T08:10:00,2026-05-01T06:10:00Z,,-5.2,,M1=ERR003 T1=ERR00,"
            "M2:range_low\r\n"
            "T12345FE,2026-05-02T02:10:00,2026-05-02T00:10:00Z,48.0,,70.0,,T1:range_high\r\n");
}

TEST_P(StationExport, AStationNeverNotedIsUnknown) {
  StoreKarolinenfeld();
  EXPECT_EQ(Export("Moosham", FileFormat::csv, dir_.path()).status, ExportStatus::unknown);
}

TEST_P(StationExport, ReinstalledProbesGiveEachRecordTheDepthsOfItsTime) {
  StoreReinstalled();

  const auto ismn = Export("Karolinenfeld", FileFormat::ismn, dir_.path() / "ismn");
  ASSERT_EQ(ismn.status, ExportStatus::written) << ismn.detail;
  const std::string folder = "datalogger/Karolinenfeld/datalogger_datalogger_Karolinenfeld_";
  const std::string before = "datalogger datalogger Karolinenfeld 47.8912 12.1234 475 0.050000 ";
  const std::string after = "datalogger datalogger Karolinenfeld 47.8912 12.1234 476 0.100000 ";
  EXPECT_EQ(formats_test::FilesBelow(dir_.path() / "ismn"),
            (std::map<std::string, std::string>{
                {folder + "sm_0.050000_0.050000_TDR-1_20260501_20260501.stm",
                 before + "0.050000 TDR-1\n"
                          "2026/05/01 06:00 0.4800 U M\n"
                          "2026/05/01 06:10 -9999 M ERR003\n"},
                {folder + "sm_0.100000_0.100000_TDR-2_20260501_20260501.stm",
                 after + "0.100000 TDR-2\n"
                         "2026/05/01 06:20 0.4800 G M\n"
                         "2026/05/01 06:30 0.4650 G M\n"},
                {folder + "ts_0.050000_0.050000_TDR-1_20260501_20260501.stm",
                 before + "0.050000 TDR-1\n"
                          "2026/05/01 06:00 20.0000 G M\n"
                          "2026/05/01 06:10 -9999 M ERR00\n"},
                {folder + "ts_0.100000_0.100000_TDR-2_20260501_20260501.stm",
                 after + "0.100000 TDR-2\n"
                         "2026/05/01 06:20 20.0000 G M\n"
                         "2026/05/01 06:30 70.0000 C02 M\n"},
            }));

  const auto netcdf = Export("Karolinenfeld", FileFormat::netcdf, dir_.path() / "station.nc");
  ASSERT_EQ(netcdf.status, ExportStatus::written) << netcdf.detail;
  const json v = formats_test::ReadBack(dir_.path() / "station.nc")["variables"];
  for (const char* depth : {"M1_depth", "T1_depth"}) {
    SCOPED_TRACE(depth);
    EXPECT_EQ(v[depth]["dimensions"], json({"time"}));
    EXPECT_EQ(v[depth]["values"], json({0.05f, 0.05f, 0.1f, 0.1f}));
    EXPECT_EQ(v[depth]["attributes"]["standard_name"], "depth");
  }
  EXPECT_EQ(v["M1"]["attributes"]["coordinates"], "time lat lon station_name M1_depth");
  EXPECT_EQ(v["M1"]["attributes"]["sensor"], "TDR-1 TDR-2");
  EXPECT_EQ(v["alt"]["values"], 476.0);  // the newest version's
  const std::string header =
      formats_test::Output("ncdump -h '" + (dir_.path() / "station.nc").string() + "'");
  EXPECT_NE(header.find("float M1_depth(time) ;"), std::string::npos) << header;

  // An export of the records before the reinstallation keeps one depth.
  RecordsExportRequest request;
  request.of = RecordsExportRequest::Of::station;
  request.name = "Karolinenfeld";
  request.to.utc = k0600 + 1199;
  request.files.format = FileFormat::netcdf;
  request.files.output = dir_.path() / "before.nc";
  ASSERT_EQ(formats::ExportRecords(*store_, request).status, ExportStatus::written);
  const json first = formats_test::ReadBack(dir_.path() / "before.nc")["variables"];
  EXPECT_EQ(first["M1_depth"]["dimensions"], json::array());
  EXPECT_EQ(first["M1_depth"]["values"], 0.05f);
  EXPECT_EQ(first["alt"]["values"], 475.0);
}

// A logger collected at a station, exported alone: its file has the
// station's position and each record's depth, as the station's export of
// it has them, and the same id.
// Probes reinstalled across a range of depths at 06:20 UTC, noted by the
// collect at 06:50 with that time as their `since`: the records from 06:20
// on take the new depths, those before keep the old; ISMN gives the range
// as DEPTHFROM and DEPTHTO, netCDF as the depth's bounds.
TEST_P(StationExport, AReinstallationDatesItsDepthsFromItsTimeNotTheCollects) {
  Store("T12345FE", 0, {0x01}, 3600,
        {{k0600, {3600}}, {k0600 + 600, {3500}}, {k0600 + 1200, {3400}}, {k0600 + 1800, {3300}}});
  archive::StationInfo station{
      "Karolinenfeld", "/dev/ttyUSB0", 47.8912, 12.1234,
      475.0,           3600,           0,       {{"T12345FE", {0.05}, {"TDR-1"}}}};
  store_->NoteStation(station, Seen(k0600 - 86400));
  station.loggers = {{"T12345FE", {archive::Depth{0.1, 0.3}}, {"TDR-2"}}};
  station.loggers[0].since = Seen(k0600 + 1200);
  store_->NoteStation(station, Seen(k0600 + 3000));
  store_->NameLogger("T12345FE", "Karolinenfeld");

  const auto netcdf = Export("Karolinenfeld", FileFormat::netcdf, dir_.path() / "station.nc");
  ASSERT_EQ(netcdf.status, ExportStatus::written) << netcdf.detail;
  const json v = formats_test::ReadBack(dir_.path() / "station.nc")["variables"];
  EXPECT_EQ(v["M1_depth"]["values"], json({0.05f, 0.05f, 0.2f, 0.2f}));
  EXPECT_EQ(v["M1_depth"]["attributes"]["bounds"], "M1_depth_bounds");
  EXPECT_EQ(v["M1_depth_bounds"]["dimensions"], json({"time", "bounds"}));
  EXPECT_EQ(v["M1_depth_bounds"]["values"],
            json({{0.05f, 0.05f}, {0.05f, 0.05f}, {0.1f, 0.3f}, {0.1f, 0.3f}}));

  const auto ismn = Export("Karolinenfeld", FileFormat::ismn, dir_.path() / "ismn");
  ASSERT_EQ(ismn.status, ExportStatus::written) << ismn.detail;
  const std::string folder = "datalogger/Karolinenfeld/datalogger_datalogger_Karolinenfeld_sm_";
  const std::string header = "datalogger datalogger Karolinenfeld 47.8912 12.1234 475 ";
  EXPECT_EQ(formats_test::FilesBelow(dir_.path() / "ismn"),
            (std::map<std::string, std::string>{
                {folder + "0.050000_0.050000_TDR-1_20260501_20260501.stm",
                 header + "0.050000 0.050000 TDR-1\n"
                          "2026/05/01 06:00 0.4800 U M\n"
                          "2026/05/01 06:10 0.4710 U M\n"},
                {folder + "0.100000_0.300000_TDR-2_20260501_20260501.stm",
                 header + "0.100000 0.300000 TDR-2\n"
                          "2026/05/01 06:20 0.4620 U M\n"
                          "2026/05/01 06:30 0.4530 U M\n"},
            }));
}

TEST_P(StationExport, ALoggersNetcdfTakesThePlacesOfItsStationAtItsRecordsTimes) {
  StoreReinstalled();
  RecordsExportRequest request;
  request.of = RecordsExportRequest::Of::logger;
  request.name = "T12345FE";
  request.files.format = FileFormat::netcdf;
  request.files.output = dir_.path() / "logger.nc";
  const exports::ExportOutcome outcome = formats::ExportRecords(*store_, request);
  ASSERT_EQ(outcome.status, ExportStatus::written) << outcome.detail;
  const json file = formats_test::ReadBack(dir_.path() / "logger.nc");
  const json& v = file["variables"];
  EXPECT_EQ(v["lat"]["values"], 47.8912);
  EXPECT_EQ(v["lon"]["values"], 12.1234);
  EXPECT_EQ(v["alt"]["values"], 476.0);
  EXPECT_EQ(v["M1_depth"]["values"], json({0.05f, 0.05f, 0.1f, 0.1f}));
  EXPECT_EQ(v["T1_depth"]["values"], json({0.05f, 0.05f, 0.1f, 0.1f}));
  EXPECT_EQ(v["M1"]["attributes"]["coordinates"], "time lat lon station_name M1_depth");
  EXPECT_EQ(v["station_name"]["values"], "Karolinenfeld T12345FE");
  EXPECT_EQ(file["attributes"]["title"], "Soil measurements of logger T12345FE");

  ASSERT_EQ(Export("Karolinenfeld", FileFormat::netcdf, dir_.path() / "station.nc").status,
            ExportStatus::written);
  EXPECT_EQ(v, formats_test::ReadBack(dir_.path() / "station.nc")["variables"]);
}

// Summer's clock +01:00 at the visit of 07:00 UTC, then set to +00:00 by
// the visit of 09:00 UTC: each record is read with the offset of the visit
// that collected it, in every format and in a span given in UTC.
TEST_P(StationExport, ALoggersOffsetChangedBetweenVisitsGivesEachRecordItsVisitsUtcTime) {
  const auto shows = [](std::int64_t standard) {
    return static_cast<std::uint32_t>(logger::CountOfUtc(standard, 0));
  };
  const archive::SeriesId series = StoreSeries("T5", 0, {0x01},
                                               {{shows(k0600 + 3600), {3600}},
                                                {shows(k0600 + 9000), {3600}},
                                                {shows(k0600 + 14400), {3600}}});
  Visit("T5", series, Seen(k0600 + 3600), 3600);
  Visit("T5", series, Seen(k0600 + 3 * 3600), 0);

  RecordsExportRequest request;
  request.name = "T5";
  request.files.format = FileFormat::csv;
  request.files.output = dir_.path() / "t5.csv";
  ASSERT_EQ(formats::ExportRecords(*store_, request).status, ExportStatus::written);
  EXPECT_EQ(dir_.Read("t5.csv"),
            "time,time_utc,M1 [%],errors,qc\r\n"
            "2026-05-01T08:00:00,2026-05-01T06:00:00Z,48.0,,\r\n"
            "2026-05-01T09:30:00,2026-05-01T08:30:00Z,48.0,,\r\n"
            "2026-05-01T11:00:00,2026-05-01T10:00:00Z,48.0,,\r\n");

  request.files.format = FileFormat::netcdf;
  request.files.output = dir_.path() / "t5.nc";
  ASSERT_EQ(formats::ExportRecords(*store_, request).status, ExportStatus::written);
  EXPECT_EQ(formats_test::ReadBack(dir_.path() / "t5.nc")["variables"]["time"]["values"],
            json({k0600, k0600 + 9000, k0600 + 14400}));

  const struct {
    std::int64_t from, to;
    std::uint64_t records;
  } spans[] = {{k0600, k0600, 1}, {k0600 + 1, k0600 + 9000, 1}, {k0600 + 9000, k0600 + 14400, 2}};
  request.files.format = FileFormat::csv;
  for (const auto& span : spans) {
    SCOPED_TRACE(span.from - k0600);
    request.from.utc = span.from;
    request.to.utc = span.to;
    const exports::ExportOutcome outcome = formats::ExportRecords(*store_, request);
    ASSERT_EQ(outcome.status, ExportStatus::written);
    EXPECT_EQ(outcome.records, span.records);
  }
}

// A clock set back writes its next records at times the series already
// holds: each of them is a record of its own, in the order the logger wrote
// them, though a series is read in chunks of fewer records. netCDF keeps a
// strictly increasing time axis: each run of increasing times is an
// instance of its own, and every record whose time repeats or steps back is
// flagged; xarray selects on that axis and gives the records back in the
// logger's order (docs/export.md).
TEST_P(StationExport, ASeriesWhoseClockWasSetBackGivesEveryRecordInEveryFormat) {
  constexpr std::size_t kAhead = 4500, kBack = 500;
  const struct {
    const char* name;
    std::size_t back;      // the intervals the clock went back
    std::size_t repeated;  // the records of times already given
  } cases[] = {{"75 hours", kAhead, kBack}, {"an hour", 6, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string logger = c.back == 6 ? "T4" : "T3";
    const std::string station = c.back == 6 ? "Aschau" : "Moosham";
    const auto interval = [&](std::size_t i) {
      return static_cast<std::int64_t>(i < kAhead ? i : i - c.back);
    };
    std::vector<std::pair<std::int64_t, std::vector<std::uint16_t>>> records;
    for (std::size_t i = 0; i < kAhead + kBack; ++i)
      records.push_back({k0600 + 600 * interval(i),
                         {static_cast<std::uint16_t>(i < kAhead ? 3600 : 4000)}});
    Store(logger, 0, {0x01}, 3600, records);
    store_->NoteStation({station, "/dev/ttyUSB1", 47.9, 12.0, 500.0, 3600, 0, {{logger, {0.1}, {}}}},
                        std::chrono::system_clock::now());
    store_->NameLogger(logger, station);

    formats::ExportSelection selection = *formats::StationOf(*store_, station);
    std::optional<formats::ExportSource> source = formats::OpenExportSource(*store_, selection);
    ASSERT_TRUE(source);
    std::vector<std::int64_t> times;
    while (const formats::StreamRecord* record = source->records->Next())
      times.push_back(record->utc);
    std::vector<std::int64_t> written;
    for (const auto& [utc, words] : records) written.push_back(utc);
    EXPECT_EQ(times, written);

    ASSERT_EQ(Export(station, FileFormat::csv, dir_.path() / "back.csv").status,
              ExportStatus::written);
    const std::string csv = dir_.Read("back.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + kAhead + kBack);

    const fs::path nc = dir_.path() / (station + ".nc");
    const auto netcdf = Export(station, FileFormat::netcdf, nc);
    ASSERT_EQ(netcdf.status, ExportStatus::written) << netcdf.detail;
    const json file = formats_test::ReadBack(nc);
    const std::size_t axis = std::max(kAhead, kAhead + kBack - c.back);
    EXPECT_EQ(file["dimensions"], json({{"station", 2}, {"time", axis}}));
    const json& v = file["variables"];
    const json& time = v["time"]["values"];
    EXPECT_TRUE(std::adjacent_find(time.begin(), time.end(), std::greater_equal<>()) ==
                time.end());
    EXPECT_EQ(v["station_name"]["values"],
              json({station + " " + logger, station + " " + logger + " #2"}));

    // Every record once, at its time, with its place; the repeated ones,
    // and those alone, flagged time_not_increasing.
    const json back = json::parse(formats_test::Output(
        "/usr/bin/python3 " FORMATS_TEST_DIR "/xarray_read.py '" + nc.string() +
        "' 2026-05-01 2026-06-30"));
    const json& read = back["records"];
    ASSERT_EQ(read.size(), kAhead + kBack);
    std::size_t flagged = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i][0], i);
      EXPECT_EQ(read[i][1], written[i]) << i;
      EXPECT_EQ(read[i][2], i < kAhead ? 48.0 : static_cast<double>(53.7f)) << i;
      const bool repeated = i >= kAhead && i < kAhead + c.repeated;
      // The jump at the set-back may flag its first record break_up too.
      const auto flags = read[i][3].get<quality::Flags>();
      EXPECT_EQ(quality::Has(flags, quality::Flag::time_not_increasing), repeated) << i;
      flagged += repeated;
    }
    EXPECT_EQ(flagged, c.repeated);
    // `resample` on the axis: the hourly means of the good values, one
    // value a time.
    std::map<std::int64_t, std::pair<double, int>> hours;
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (read[i][3] != 0) continue;
      auto& [sum, count] = hours[read[i][1].get<std::int64_t>() / 3600 * 3600];
      sum += read[i][2].get<double>();
      ++count;
    }
    json hourly = json::array();
    for (const auto& [hour, sum_count] : hours)
      hourly.push_back({hour, sum_count.first / sum_count.second});
    ASSERT_EQ(back["hourly"].size(), hourly.size());
    for (std::size_t h = 0; h < hourly.size(); ++h) {
      EXPECT_EQ(back["hourly"][h][0], hourly[h][0]) << h;
      EXPECT_NEAR(back["hourly"][h][1].get<double>(), hourly[h][1].get<double>(), 1e-4) << h;
    }

    const fs::path ismn_folder = dir_.path() / ("ismn-" + logger);
    const auto ismn = Export(station, FileFormat::ismn, ismn_folder);
    ASSERT_EQ(ismn.status, ExportStatus::written) << ismn.detail;
    ASSERT_EQ(ismn.paths.size(), 1u);
    const std::string stm = formats_test::FilesBelow(ismn_folder).begin()->second;
    EXPECT_EQ(std::count(stm.begin(), stm.end(), '\n'), 1 + kAhead + kBack);
  }
}

// The checks' flags and an operator's in every format: a spike of M1 (with
// T1 beside it and a saturation, so that every check runs), and two records
// an operator flagged. CSV names them in qc, netCDF sets their bits, ISMN
// gives the spike D06 and the operator's flag U (the hub has no code of
// it), every other value G; the means leave both out.
TEST_P(StationExport, TheChecksAndAnOperatorsFlagShowInEveryFormat) {
  constexpr std::size_t kRecords = 288;  // two days of ten minutes
  constexpr std::size_t kSpike = 144;
  constexpr std::size_t kFlagged[] = {200, 201};
  std::vector<std::pair<std::int64_t, std::vector<std::uint16_t>>> records;
  for (std::size_t i = 0; i < kRecords; ++i)
    records.push_back({k0600 + 600 * static_cast<std::int64_t>(i),
                       {static_cast<std::uint16_t>(i == kSpike ? 4300 : 3600), 2932}});
  Store("T7", 0, {0x01, 0x01}, 3600, records);
  store_->NoteStation(
      {"Kampenwand", "/dev/ttyUSB1", 47.75, 12.35, 1600.0, 3600, 0, {{"T7", {0.1}, {}, {}, {0.58}}}},
      Seen(k0600 - 86400));
  store_->NameLogger("T7", "Kampenwand");
  store_->AddFlag({"T7", {"M1"}, k0600 + 600 * 200, k0600 + 600 * 201, "probe dug out",
                   std::chrono::system_clock::now()});
  const auto is_flagged = [&](std::size_t i) {
    return std::find(std::begin(kFlagged), std::end(kFlagged), i) != std::end(kFlagged);
  };

  ASSERT_EQ(Export("Kampenwand", FileFormat::csv, dir_.path() / "k.csv").status,
            ExportStatus::written);
  std::istringstream csv(dir_.Read("k.csv"));
  std::string row;
  std::getline(csv, row);
  EXPECT_EQ(row, "logger,time,time_utc,M1 [%],T1 [\u00B0C],errors,qc\r");
  for (std::size_t i = 0; std::getline(csv, row); ++i) {
    row.pop_back();  // CR
    const std::string qc = row.substr(row.rfind(',') + 1);
    EXPECT_EQ(qc, i == kSpike ? "M1:spike" : is_flagged(i) ? "M1:manual" : "") << i;
  }

  const fs::path nc = dir_.path() / "k.nc";
  ASSERT_EQ(Export("Kampenwand", FileFormat::netcdf, nc).status, ExportStatus::written);
  const json v = formats_test::ReadBack(nc)["variables"];
  for (std::size_t i = 0; i < kRecords; ++i) {
    EXPECT_EQ(v["M1_flag"]["values"][i], i == kSpike     ? BitOf(Flag::spike)
                                         : is_flagged(i) ? BitOf(Flag::manual)
                                                         : 0)
        << i;
    EXPECT_EQ(v["T1_flag"]["values"][i], 0) << i;
  }

  const fs::path ismn = dir_.path() / "ismn";
  ASSERT_EQ(Export("Kampenwand", FileFormat::ismn, ismn).status, ExportStatus::written);
  for (const auto& [name, text] : formats_test::FilesBelow(ismn)) {
    SCOPED_TRACE(name);
    const bool moisture = name.find("_sm_") != std::string::npos;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the header
    for (std::size_t i = 0; std::getline(lines, line); ++i) {
      const std::string flag = line.substr(line.find(' ', 17) + 1);
      EXPECT_EQ(flag, !moisture       ? "G M"
                      : i == kSpike   ? "D06 M"
                      : is_flagged(i) ? "U M"
                                      : "G M")
          << i;
    }
  }

  // The spike's hour (06:00 of the second day) and the operator's (15:00)
  // count the values left.
  ASSERT_EQ(Export("Kampenwand", FileFormat::csv, dir_.path() / "hourly.csv",
                   formats::MeanPeriod::hour)
                .status,
            ExportStatus::written);
  const std::string hourly = dir_.Read("hourly.csv");
  EXPECT_NE(hourly.find("T7,2026-05-02T06:00:00Z,48,5,20,6\r\n"), std::string::npos) << hourly;
  EXPECT_NE(hourly.find("T7,2026-05-02T15:00:00Z,48,4,20,6\r\n"), std::string::npos) << hourly;
  EXPECT_NE(hourly.find("T7,2026-05-02T14:00:00Z,48,6,20,6\r\n"), std::string::npos) << hourly;
}

INSTANTIATE_TEST_SUITE_P(Backends, StationExport, testing::ValuesIn(archive_test::Backends()),
                         [](const testing::TestParamInfo<archive_test::Backend>& row) {
                           return row.param.name;
                         });

}  // namespace
