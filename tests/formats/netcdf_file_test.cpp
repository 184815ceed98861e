// The netCDF files read back by readers of their own: python3-netcdf4 for
// every value, time and attribute, ncdump (netcdf-bin) for the header as
// the CF tools see it.
#include "formats/netcdf_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "formats/export_files.h"
#include "read_back.h"
#include "station_records.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using formats_test::Output;
using formats_test::ReadBack;

class NetcdfFile : public ::testing::Test {
 protected:
  exports::ExportOutcome Write(const formats::ExportMetadata& metadata, const fs::path& output) {
    const auto records = formats_test::StationRecords(metadata);
    const formats::FilesRequest request{
        .format = formats::FileFormat::netcdf,
        .output = output,
        .netcdf = {"", "datalogger-cli 1.1", "2026-12-31T12:00:00Z test"},
        .flags = formats_test::CheckedFlags(
            metadata, [&] { return formats_test::StationRecords(metadata); })};
    return formats::WriteExportFiles(metadata, *records, request);
  }
  testing_support::TempCurrentDir dir_;
};

TEST_F(NetcdfFile, ALoggersFileHoldsEveryValueTimeAndAttribute) {
  formats::ExportMetadata one = formats_test::Station();
  one.of_station = false;
  one.loggers.pop_back();
  const exports::ExportOutcome outcome = Write(one, dir_.path());
  ASSERT_EQ(outcome.status, exports::ExportStatus::written) << outcome.detail;
  ASSERT_EQ(outcome.paths, std::vector<fs::path>{dir_.path() / "T12345FE.nc"});
  const json file = ReadBack(outcome.paths[0]);

  EXPECT_EQ(file["format"], "NETCDF4");
  // Without a [network] table: what the records and the station give.
  EXPECT_EQ(file["attributes"], json({{"Conventions", "CF-1.8, ACDD-1.3"},
                                      {"featureType", "timeSeries"},
                                      {"cdm_data_type", "Station"},
                                      {"title", "Soil measurements of logger T12345FE"},
                                      {"id", "datalogger.Karolinenfeld.T12345FE"},
                                      {"source", "datalogger-cli 1.1"},
                                      {"history", "2026-12-31T12:00:00Z test"},
                                      {"standard_name_vocabulary", "CF Standard Name Table"},
                                      {"logger", "T12345FE"},
                                      {"time_coverage_start", "2026-05-01T06:00:00Z"},
                                      {"time_coverage_end", "2026-05-02T00:10:00Z"},
                                      {"time_coverage_duration", "PT18H10M"},
                                      {"time_coverage_resolution", "PT10M"},
                                      {"geospatial_lat_min", 47.8912},
                                      {"geospatial_lat_max", 47.8912},
                                      {"geospatial_lat_units", "degrees_north"},
                                      {"geospatial_lon_min", 12.1234},
                                      {"geospatial_lon_max", 12.1234},
                                      {"geospatial_lon_units", "degrees_east"},
                                      {"geospatial_vertical_min", 0.05},
                                      {"geospatial_vertical_max", 0.2},
                                      {"geospatial_vertical_units", "m"},
                                      {"geospatial_vertical_positive", "down"},
                                      {"geospatial_bounds", "POINT (47.8912 12.1234)"},
                                      {"geospatial_bounds_crs", "EPSG:4326"}}));
  EXPECT_EQ(file["dimensions"], json({{"time", 3}}));
  EXPECT_EQ(file["unlimited"], json({"time"}));
  const json& v = file["variables"];
  const double t0 = 1777615200;  // 2026-05-01T06:00:00Z
  EXPECT_EQ(v["time"]["values"], json({t0, t0 + 600, t0 + 64800 + 600}));
  EXPECT_EQ(v["time"]["type"], "float64");
  EXPECT_EQ(v["time"]["attributes"], json({{"standard_name", "time"},
                                           {"long_name", "time of the record, UTC"},
                                           {"units", "seconds since 1970-01-01 00:00:00 UTC"},
                                           {"calendar", "standard"},
                                           {"axis", "T"},
                                           {"coverage_content_type", "coordinate"}}));
  EXPECT_EQ(v["station_name"]["values"], "Karolinenfeld T12345FE");
  EXPECT_EQ(v["station_name"]["attributes"]["cf_role"], "timeseries_id");
  EXPECT_EQ(v["lat"]["values"], 47.8912);
  EXPECT_EQ(v["lat"]["attributes"], json({{"standard_name", "latitude"},
                                          {"units", "degrees_north"},
                                          {"coverage_content_type", "coordinate"}}));
  EXPECT_EQ(v["lon"]["values"], 12.1234);
  EXPECT_EQ(v["alt"]["values"], 475.0);
  EXPECT_EQ(v["alt"]["attributes"]["positive"], "up");

  // Values as the measurement file rounds them; NaN for an error code and
  // for a channel the record's series lacks.
  EXPECT_EQ(v["M1"]["values"], json({48.0, "NaN", 48.0}));
  EXPECT_EQ(v["M1"]["type"], "float32");
  EXPECT_EQ(v["M1"]["attributes"],
            json({{"_FillValue", "NaN"},
                  {"long_name", "volumetric soil moisture, channel M1"},
                  {"standard_name", "volume_fraction_of_condensed_water_in_soil"},
                  {"units", "%"},
                  {"coordinates", "time lat lon station_name M1_depth"},
                  {"ancillary_variables", "M1_flag M1_error_code"},
                  {"coverage_content_type", "physicalMeasurement"},
                  {"sensor", "TDR-1"}}));
  // A bit per check: error_code 1, range_low 2, range_high 4, ...
  EXPECT_EQ(v["M1_flag"]["values"], json({0, 1, 0}));
  EXPECT_EQ(v["M1_flag"]["type"], "uint16");
  EXPECT_EQ(v["M1_flag"]["attributes"]["flag_masks"],
            json({1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048}));
  EXPECT_EQ(v["M1_flag"]["attributes"]["flag_meanings"],
            "error_code range_low range_high saturated frozen spike break_down break_up "
            "constant_low plateau time_not_increasing manual");
  EXPECT_EQ(v["M1_flag"]["attributes"]["_FillValue"], 65535);
  EXPECT_EQ(v["M1_error_code"]["values"], json({-1, 3, -1}));
  EXPECT_EQ(v["M1_error_code"]["attributes"]["flag_meanings"],
            "ERR000 ERR001 ERR002 ERR003 ERR004 ERR005 ERR006 ERR007 ERR008 ERR009 ERR00X");
  EXPECT_EQ(v["M1_depth"]["values"], 0.05f);
  EXPECT_EQ(v["M1_depth"]["attributes"], json({{"standard_name", "depth"},
                                               {"units", "m"},
                                               {"positive", "down"},
                                               {"axis", "Z"},
                                               {"coverage_content_type", "coordinate"}}));
  EXPECT_EQ(v["M2"]["values"], json({99.7f, -5.2f, "NaN"}));
  EXPECT_EQ(v["M2_flag"]["values"], json({4, 2, 65535}));
  EXPECT_EQ(v["T1"]["values"], json({20.0, "NaN", 70.0}));
  EXPECT_EQ(v["T1"]["attributes"]["units"], "degree_Celsius");
  EXPECT_EQ(v["T1"]["attributes"]["standard_name"], "soil_temperature");
  EXPECT_EQ(v["T1_error_code"]["values"], json({-1, 0, -1}));
  EXPECT_EQ(v["T1_error_code"]["attributes"]["flag_meanings"], "ERR00");

  // ncdump, the netCDF library's own tool, sees the same header.
  const std::string header = Output("ncdump -h '" + outcome.paths[0].string() + "'");
  for (const char* line :
       {"time = UNLIMITED ; // (3 currently)", "double time(time) ;", "string station_name ;",
        "float M1(time) ;", "M1:_FillValue = NaNf ;", "ushort M1_flag(time) ;",
        ":Conventions = \"CF-1.8, ACDD-1.3\" ;", ":featureType = \"timeSeries\" ;"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(header.find(line), std::string::npos) << header;
  }
}

TEST_F(NetcdfFile, AStationsLoggersGetAFileEachAndATimeBackIsFlagged) {
  formats::ExportMetadata station = formats_test::Station();
  const exports::ExportOutcome outcome = Write(station, dir_.path());
  ASSERT_EQ(outcome.status, exports::ExportStatus::written) << outcome.detail;
  ASSERT_EQ(outcome.paths, (std::vector<fs::path>{dir_.path() / "Karolinenfeld_T12345FE.nc",
                                                  dir_.path() / "Karolinenfeld_T2.nc"}));
  const json second = ReadBack(outcome.paths[1]);
  EXPECT_EQ(second["attributes"]["title"], "Soil measurements of station Karolinenfeld, logger T2");
  EXPECT_EQ(second["variables"]["T1"]["values"], json({10.0}));
  EXPECT_EQ(second["variables"]["T1_depth"]["values"], 0.1f);

  // A clock set back: a file without the logger's axis stops at the first
  // record out of order; with it, each run of increasing times is an
  // instance, on one increasing axis, and the record keeps its place and
  // says so.
  formats::ExportMetadata one = station;
  one.of_station = false;
  one.loggers.pop_back();
  const auto back = [&] {
    std::vector<formats_test::HeldRecord> held{
        formats_test::At(one, 0, {2026, 5, 1, 6, 0, 0}, {3600, 3600, 2932}),
        formats_test::At(one, 0, {2026, 5, 1, 5, 0, 0}, {3600, 20001, 2932})};
    held[1].place = 1;
    return formats_test::HeldStream(std::move(held));
  };
  formats::FilesRequest request{.format = formats::FileFormat::netcdf,
                                .output = dir_.path() / "back.nc",
                                .netcdf = {},
                                .flags = formats_test::CheckedFlags(one, back)};
  auto records = back();
  EXPECT_THROW(formats::WriteExportFiles(one, records, request), formats::ClockSetBack);
  records = back();
  request.time_axes = formats::TimeAxes(records, 1);
  ASSERT_EQ(request.time_axes.size(), 1u);
  EXPECT_EQ(request.time_axes[0].runs, 2u);
  records = back();
  ASSERT_EQ(formats::WriteExportFiles(one, records, request).status,
            exports::ExportStatus::written);
  const json v = ReadBack(dir_.path() / "back.nc")["variables"];
  EXPECT_EQ(v["time"]["values"], json({1777611600.0, 1777615200.0}));
  EXPECT_EQ(v["station_name"]["values"],
            json({"Karolinenfeld T12345FE", "Karolinenfeld T12345FE #2"}));
  EXPECT_EQ(v["place"]["values"], json({{-1, 0}, {1, -1}}));
  EXPECT_EQ(v["M1_flag"]["values"], json({{65535, 0}, {1024, 65535}}));
  EXPECT_EQ(v["M2_flag"]["values"], json({{65535, 0}, {1024 | 1, 65535}}));
  EXPECT_EQ(v["M2_error_code"]["values"], json({{-1, -1}, {1, -1}}));
  EXPECT_EQ(v["M1_depth"]["values"], json({0.05f, 0.05f}));
}

// The test station's loggers, both at 06:00 and 06:10 UTC.
formats_test::HeldStream SharedTimes(const formats::ExportMetadata& station) {
  using formats_test::At;
  return formats_test::HeldStream({At(station, 0, {2026, 5, 1, 6, 0, 0}, {3600, 8000, 2932}),
                                   At(station, 1, {2026, 5, 1, 6, 0, 0}, {2832}),
                                   At(station, 0, {2026, 5, 1, 6, 10, 0}, {20003, 100, 3801}),
                                   At(station, 1, {2026, 5, 1, 6, 10, 0}, {3800})});
}

// Loggers of the same times: one file, the loggers along `station`.
TEST_F(NetcdfFile, AStationsLoggersOfTheSameTimesShareOneFile) {
  const formats::ExportMetadata station = formats_test::Station();
  const auto shared = [&] { return SharedTimes(station); };
  auto records = shared();
  EXPECT_TRUE(formats::ShareTimes(records, 2));
  auto own_times = formats_test::StationRecords(station);
  EXPECT_FALSE(formats::ShareTimes(*own_times, 2));
  // Out of step only at the end: T2 lacks the last time.
  formats_test::HeldStream cut(
      {formats_test::At(station, 0, {2026, 5, 1, 6, 0, 0}, {3600, 8000, 2932}),
       formats_test::At(station, 1, {2026, 5, 1, 6, 0, 0}, {2832}),
       formats_test::At(station, 0, {2026, 5, 1, 6, 10, 0}, {3600, 100, 3801})});
  formats::InStepStream in_step(cut, 2);
  EXPECT_NE(in_step.Next(), nullptr);
  EXPECT_NE(in_step.Next(), nullptr);
  EXPECT_NE(in_step.Next(), nullptr);
  EXPECT_THROW(in_step.Next(), formats::NotInStep);

  records = shared();
  const exports::ExportOutcome outcome =
      formats::WriteExportFiles(station, records,
                                {.format = formats::FileFormat::netcdf,
                                 .output = dir_.path(),
                                 .stack_loggers = true,
                                 .netcdf = {},
                                 .flags = formats_test::CheckedFlags(station, shared)});
  ASSERT_EQ(outcome.status, exports::ExportStatus::written) << outcome.detail;
  ASSERT_EQ(outcome.paths, std::vector<fs::path>{dir_.path() / "Karolinenfeld.nc"});
  const json file = ReadBack(outcome.paths[0]);
  EXPECT_EQ(file["dimensions"], json({{"station", 2}, {"time", 2}}));
  EXPECT_EQ(file["attributes"]["title"], "Soil measurements of station Karolinenfeld");
  EXPECT_EQ(file["attributes"]["logger"], "T12345FE T2");
  const json& v = file["variables"];
  EXPECT_EQ(v["time"]["values"], json({1777615200.0, 1777615800.0}));
  EXPECT_EQ(v["station_name"]["values"], json({"Karolinenfeld T12345FE", "Karolinenfeld T2"}));
  EXPECT_EQ(v["station_name"]["dimensions"], json({"station"}));
  EXPECT_EQ(v["lat"]["values"], json({47.8912, 47.8912}));
  EXPECT_EQ(v["M1"]["dimensions"], json({"station", "time"}));
  EXPECT_EQ(v["M1"]["values"], json({{48.0, "NaN"}, {"NaN", "NaN"}}));
  EXPECT_EQ(v["M1_flag"]["values"], json({{0, 1}, {65535, 65535}}));
  EXPECT_EQ(v["M1_depth"]["values"], json({0.05f, "NaN"}));
  EXPECT_EQ(v["T1"]["values"], json({{20.0, "NaN"}, {10.0, 106.8f}}));
  EXPECT_EQ(v["T1_error_code"]["values"], json({{-1, 0}, {-1, -1}}));
  EXPECT_EQ(v["T1_depth"]["values"], json({0.05f, 0.1f}));
}

// T12345FE's T1 reinstalled at 06:10, deeper: its depth goes along
// (station, time), each record's; M1 kept its depth and stays one value
// per logger.
TEST_F(NetcdfFile, AStackedChannelWhoseDepthChangedHasADepthPerRecord) {
  formats::ExportMetadata station = formats_test::Station();
  formats::LoggerVersion reinstalled = station.loggers[0].versions[0];
  reinstalled.places[2].depth = 0.30;
  station.loggers[0].versions.push_back(reinstalled);
  using formats_test::At;
  std::vector<formats_test::HeldRecord> held{
      At(station, 0, {2026, 5, 1, 6, 0, 0}, {3600, 8000, 2932}),
      At(station, 1, {2026, 5, 1, 6, 0, 0}, {2832}),
      At(station, 0, {2026, 5, 1, 6, 10, 0}, {3600, 100, 3801}),
      At(station, 1, {2026, 5, 1, 6, 10, 0}, {3800})};
  held[2].version = 1;
  formats_test::HeldStream records(std::move(held));
  const exports::ExportOutcome outcome =
      formats::WriteExportFiles(station, records,
                                {.format = formats::FileFormat::netcdf,
                                 .output = dir_.path() / "station.nc",
                                 .stack_loggers = true,
                                 .netcdf = {}});
  ASSERT_EQ(outcome.status, exports::ExportStatus::written) << outcome.detail;
  const json v = ReadBack(dir_.path() / "station.nc")["variables"];
  EXPECT_EQ(v["T1_depth"]["dimensions"], json({"station", "time"}));
  EXPECT_EQ(v["T1_depth"]["values"], json({{0.05f, 0.3f}, {0.1f, 0.1f}}));
  EXPECT_EQ(v["T1"]["attributes"]["coordinates"], "time lat lon station_name T1_depth");
  EXPECT_EQ(v["M1_depth"]["dimensions"], json({"station"}));
  EXPECT_EQ(v["M1_depth"]["values"], json({0.05f, "NaN"}));
}

// A probe across a range of depths: the depth is the range's middle, and
// its bounds hold from and to, one pair per instance (NaN where a logger
// gives none) while the depths never change.
TEST_F(NetcdfFile, AProbeAcrossARangeGivesItsDepthsBounds) {
  formats::ExportMetadata station = formats_test::Station();
  station.loggers[0].versions[0].places[2].depth = archive::Depth{0.1, 0.3};
  using formats_test::At;
  formats_test::HeldStream records({At(station, 0, {2026, 5, 1, 6, 0, 0}, {3600, 8000, 2932}),
                                    At(station, 1, {2026, 5, 1, 6, 0, 0}, {2832})});
  const exports::ExportOutcome outcome =
      formats::WriteExportFiles(station, records,
                                {.format = formats::FileFormat::netcdf,
                                 .output = dir_.path() / "station.nc",
                                 .stack_loggers = true,
                                 .netcdf = {}});
  ASSERT_EQ(outcome.status, exports::ExportStatus::written) << outcome.detail;
  const json v = ReadBack(dir_.path() / "station.nc")["variables"];
  EXPECT_EQ(v["T1_depth"]["values"], json({0.2f, 0.1f}));
  EXPECT_EQ(v["T1_depth"]["attributes"]["bounds"], "T1_depth_bounds");
  EXPECT_EQ(v["T1_depth_bounds"]["dimensions"], json({"station", "bounds"}));
  EXPECT_EQ(v["T1_depth_bounds"]["values"], json({{0.1f, 0.3f}, {0.1f, 0.1f}}));
  EXPECT_EQ(v["T1_depth_bounds"]["attributes"]["units"], "m");
  // M1 has one depth: no bounds of its own.
  EXPECT_FALSE(v["M1_depth"]["attributes"].contains("bounds"));
  EXPECT_FALSE(v.contains("M1_depth_bounds"));
}

// Every quantity as CF tools read it: a unit where the measurement file
// knows one, else none and a long name that says it is the logger's raw
// value; the depth the one vertical coordinate a variable names (the
// station's `alt` stays, named by none); the time's units in UTC.
TEST_F(NetcdfFile, EachQuantityHasItsUnitAndOneVerticalCoordinate) {
  using formats_test::Channel;
  formats::ExportMetadata metadata = formats_test::Station();
  metadata.of_station = false;
  metadata.loggers.resize(1);
  formats::LoggerMetadata& logger = metadata.loggers[0];
  logger.channels = {Channel("M1", "%", 1, 1),    Channel("T1", "\u00B0C", 2, 1),
                     Channel("S1", "", 3, 1),     Channel("AUX_T1", "\u00B0C", 4, 1),
                     Channel("AUX_P1", "", 5, 1), Channel("6C1", "", 6, 1)};
  logger.versions[0].places = {{0.05, ""}, {0.05, ""}, {0.05, ""}, {}, {}, {}};
  formats_test::HeldStream records(
      {formats_test::At(metadata, 0, {2026, 5, 1, 6, 0, 0}, {3600, 2932, 120, 2932, 10500, 7})});
  ASSERT_EQ(
      formats::WriteExportFiles(
          metadata, records,
          {.format = formats::FileFormat::netcdf, .output = dir_.path() / "all.nc", .netcdf = {}})
          .status,
      exports::ExportStatus::written);
  const json v = ReadBack(dir_.path() / "all.nc")["variables"];
  EXPECT_EQ(v["time"]["attributes"]["units"], "seconds since 1970-01-01 00:00:00 UTC");
  EXPECT_EQ(v["alt"]["values"], 475.0);
  const struct {
    const char* name;
    const char* units;  // "" for none
    const char* coordinates;
  } cases[] = {
      {"M1", "%", "time lat lon station_name M1_depth"},
      {"T1", "degree_Celsius", "time lat lon station_name T1_depth"},
      {"S1", "", "time lat lon station_name S1_depth"},
      {"AUX_T1", "degree_Celsius", "time lat lon station_name"},
      {"AUX_P1", "", "time lat lon station_name"},
      {"channel_6C1", "", "time lat lon station_name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json& attributes = v[c.name]["attributes"];
    EXPECT_EQ(attributes["coordinates"], c.coordinates);
    if (c.units[0] != '\0') {
      EXPECT_EQ(attributes["units"], c.units);
    } else {
      EXPECT_FALSE(attributes.contains("units"));
      EXPECT_NE(attributes["long_name"].get<std::string>().find("the logger's raw value"),
                std::string::npos)
          << attributes["long_name"];
    }
  }
}

// ACDD-1.3's highly recommended and recommended global attributes of
// those the program can know: every one is there when the station file's
// [network] table gives its keys, in a station's file and in a logger's,
// as the netCDF library and xarray read them; every variable says its
// coverage_content_type.
TEST_F(NetcdfFile, AStationsAndALoggersFileCarryTheNetworksDiscoveryAttributes) {
  formats::ExportMetadata station = formats_test::Station();
  station.station.network = {"SoilNet-Alpen",
                             "Soil moisture of the SoilNet-Alpen stations",
                             "Ten-minute TDR soil moisture and temperature",
                             {"soil moisture", "soil temperature", "TDR"},
                             "CC-BY-4.0",
                             "SoilNet-Alpen (2026): soil moisture",
                             "10.5281/zenodo.1234567",
                             "A. Creator",
                             "creator@example.org",
                             "https://creator.example.org",
                             "Alpine Institute",
                             "B. Publisher",
                             "publisher@example.org",
                             "https://publisher.example.org",
                             "",
                             "Funded by the test"};
  station.station.comment = "on the meadow";
  for (formats::LoggerMetadata& logger : station.loggers)
    for (formats::LoggerVersion& version : logger.versions) version.station = station.station;
  station.loggers[0].versions[0].places[0].serial = "S-0001";
  formats::ExportMetadata logger = station;
  logger.of_station = false;
  logger.loggers.pop_back();

  const std::vector<std::string> acdd = {
      // highly recommended
      "title", "summary", "keywords", "Conventions",
      // recommended, but naming_authority and processing_level, which no key gives
      "id", "cdm_data_type", "history", "source", "comment", "acknowledgement", "license",
      "standard_name_vocabulary", "date_created", "creator_name", "creator_email", "creator_url",
      "institution", "project", "publisher_name", "publisher_email", "publisher_url",
      "geospatial_bounds", "geospatial_bounds_crs", "geospatial_lat_min", "geospatial_lat_max",
      "geospatial_lon_min", "geospatial_lon_max", "geospatial_vertical_min",
      "geospatial_vertical_max", "geospatial_vertical_positive", "time_coverage_start",
      "time_coverage_end", "time_coverage_duration", "time_coverage_resolution"};
  const struct {
    const char* name;
    const formats::ExportMetadata* metadata;
    const char* file;
    const char* id;
  } cases[] = {{"station", &station, "Karolinenfeld.nc", "SoilNet-Alpen.Karolinenfeld"},
               {"logger", &logger, "T12345FE.nc", "SoilNet-Alpen.Karolinenfeld.T12345FE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // T12345FE's records at the times both loggers give.
    formats_test::HeldStream records = SharedTimes(station);
    if (c.metadata == &logger)
      records = formats_test::HeldStream(
          {formats_test::At(logger, 0, {2026, 5, 1, 6, 0, 0}, {3600, 8000, 2932}),
           formats_test::At(logger, 0, {2026, 5, 1, 6, 10, 0}, {20003, 100, 3801})});
    const exports::ExportOutcome outcome = formats::WriteExportFiles(
        *c.metadata, records,
        {.format = formats::FileFormat::netcdf,
         .output = dir_.path(),
         .stack_loggers = true,
         .netcdf = {"", "datalogger-cli 1.1", "2026-12-31T12:00:00Z test"},
         .created = 1798718400});  // 2026-12-31T12:00:00Z
    ASSERT_EQ(outcome.status, exports::ExportStatus::written) << outcome.detail;
    ASSERT_EQ(outcome.paths, std::vector<fs::path>{dir_.path() / c.file});
    const json by_netcdf = ReadBack(outcome.paths[0]);
    const json by_xarray =
        json::parse(Output("/usr/bin/python3 " FORMATS_TEST_DIR "/xarray_attributes.py '" +
                           outcome.paths[0].string() + "'"));
    for (const json* read : {&by_netcdf["attributes"], &by_xarray["attributes"]}) {
      for (const std::string& name : acdd) EXPECT_TRUE(read->contains(name)) << name;
      const json& a = *read;
      EXPECT_EQ(a["id"], c.id);
      EXPECT_EQ(a["title"], "Soil moisture of the SoilNet-Alpen stations");
      EXPECT_EQ(a["keywords"], "soil moisture, soil temperature, TDR");
      EXPECT_EQ(a["references"],
                "SoilNet-Alpen (2026): soil moisture\nhttps://doi.org/10.5281/zenodo.1234567");
      EXPECT_EQ(a["project"], "SoilNet-Alpen");  // the name, where no project is given
      EXPECT_EQ(a["comment"], "on the meadow");
      EXPECT_EQ(a["date_created"], "2026-12-31T12:00:00Z");
      EXPECT_EQ(a["time_coverage_start"], "2026-05-01T06:00:00Z");
      EXPECT_EQ(a["time_coverage_duration"], "PT10M");
      EXPECT_EQ(a["time_coverage_resolution"], "PT10M");
      EXPECT_EQ(a["geospatial_vertical_min"], 0.05);
      EXPECT_EQ(a["geospatial_vertical_max"], 0.2);
      EXPECT_EQ(a["geospatial_vertical_positive"], "down");
    }
    for (const auto& [name, type] : by_xarray["coverage"].items())
      EXPECT_TRUE(type.is_string()) << name;
    const json& v = by_netcdf["variables"];
    for (const auto& [name, variable] : v.items())
      EXPECT_TRUE(variable["attributes"].contains("coverage_content_type")) << name;
    EXPECT_EQ(v["M1"]["attributes"]["serial_number"], "S-0001");
    EXPECT_FALSE(v["M2"]["attributes"].contains("serial_number"));
    EXPECT_EQ(v["M1_flag"]["attributes"]["coverage_content_type"], "qualityInformation");
  }
}

}  // namespace
