// Hourly and daily means of a station's records, against means that pandas
// computes on its own from the CSV export of the same records: an hour
// with an error code, records of a clock set back, an hour without
// records, and the day's boundary in UTC of a station an hour ahead of it.
// The netCDF file of the means read back with python3-netcdf4. On every
// back end.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "archive_station.h"
#include "read_back.h"

namespace {

namespace fs = std::filesystem;
using exports::ExportStatus;
using formats::FileFormat;
using formats::MeanPeriod;
using nlohmann::json;

constexpr std::int64_t k2000 = 1777665600;  // 2026-05-01T20:00:00Z, 21:00 at the station

class PeriodMeans : public formats_test::ArchiveStation {
 protected:
  // Station Aschau, an hour ahead of UTC: T5 with M1 and T1 every twenty
  // minutes or so, nothing from 21:00Z to 22:00Z, an error code of M1 at
  // 22:20Z, records at 23:10Z and 23:30Z (the next day at the station), and
  // its clock set back at 00:20Z to 00:05Z; T6 with T1 five minutes after
  // T5's hours. Minutes from 20:00Z, in the order the loggers wrote them.
  void StoreAschau() {
    const auto at = [](std::int64_t minutes) { return k2000 + 60 * minutes; };
    Store("T5", 0, {0x01, 0x01}, 3600,
          {{at(0), {3600, 2932}},
           {at(20), {3700, 2832}},
           {at(120), {3650, 2950}},
           {at(140), {20003, 2990}},
           {at(160), {3800, 3001}},
           {at(190), {3900, 2900}},
           {at(210), {4000, 2850}},
           {at(240), {4123, 2870}},
           {at(260), {3950, 2880}},
           {at(245), {3000, 2000}},
           {at(250), {3010, 2010}},
           {at(270), {3700, 2900}},
           {at(300), {3600, 2932}}});
    Store("T6", 0, {0x00, 0x01}, 3600,
          {{at(5), {2832}},
           {at(125), {2900}},
           {at(195), {2950}},
           {at(245), {3001}},
           {at(305), {2850}}});
    store_->NoteStation({"Aschau",
                         "/dev/ttyUSB1",
                         47.9,
                         12.0,
                         500.0,
                         3600,
                         0,
                         {{"T5", {0.1, 0.1}, {}}, {"T6", {0.3}, {}}}},
                        formats_test::Seen(k2000 - 86400));
    store_->NameLogger("T5", "Aschau");
    store_->NameLogger("T6", "Aschau");
  }

  // The means CSV of `period` beside pandas' own of the records' CSV.
  json MeansBesidePandas(const std::string& period) {
    const fs::path records = dir_.path() / "records.csv";
    const fs::path means = dir_.path() / (period + ".csv");
    EXPECT_EQ(Export("Aschau", FileFormat::csv, records).status, ExportStatus::written);
    EXPECT_EQ(Export("Aschau", FileFormat::csv, means, formats::MeanPeriodOf(period)).status,
              ExportStatus::written);
    return json::parse(
        formats_test::Output("/usr/bin/python3 " FORMATS_TEST_DIR "/period_means.py '" +
                             records.string() + "' '" + means.string() + "' " + period));
  }
};

// Per row of the means: its logger, start and each channel's count.
std::vector<std::tuple<std::string, std::string, std::vector<int>>> Counts(const json& rows) {
  std::vector<std::tuple<std::string, std::string, std::vector<int>>> counts;
  for (const json& row : rows) {
    std::vector<int> n;
    for (const json& channel : row[2]) n.push_back(channel[1]);
    counts.emplace_back(row[0], row[1], n);
  }
  return counts;
}

TEST_P(PeriodMeans, EachHourAndDayOfUtcIsTheMeanOfItsGoodValues) {
  StoreAschau();
  const struct {
    const char* period;
    std::vector<std::tuple<std::string, std::string, std::vector<int>>> counts;  // M1, T1
  } cases[] = {
      // 21:00Z left out; 22:00Z without the error code; 00:00Z without the
      // two records the set-back clock gave again.
      {"hour",
       {{"T5", "2026-05-01T20:00:00Z", {2, 2}},
        {"T6", "2026-05-01T20:00:00Z", {0, 1}},
        {"T5", "2026-05-01T22:00:00Z", {2, 3}},
        {"T6", "2026-05-01T22:00:00Z", {0, 1}},
        {"T5", "2026-05-01T23:00:00Z", {2, 2}},
        {"T6", "2026-05-01T23:00:00Z", {0, 1}},
        {"T5", "2026-05-02T00:00:00Z", {3, 3}},
        {"T6", "2026-05-02T00:00:00Z", {0, 1}},
        {"T5", "2026-05-02T01:00:00Z", {1, 1}},
        {"T6", "2026-05-02T01:00:00Z", {0, 1}}}},
      // 23:10Z and 23:30Z are of the first day in UTC, not the station's next.
      {"day",
       {{"T5", "2026-05-01T00:00:00Z", {6, 7}},
        {"T6", "2026-05-01T00:00:00Z", {0, 3}},
        {"T5", "2026-05-02T00:00:00Z", {4, 4}},
        {"T6", "2026-05-02T00:00:00Z", {0, 2}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.period);
    const json means = MeansBesidePandas(c.period);
    EXPECT_EQ(means["written"], means["expected"]);
    EXPECT_EQ(Counts(means["written"]), c.counts);
  }
  // A channel its logger lacks has both cells empty; a mean has six
  // decimals, its trailing zeros dropped.
  const std::string csv = dir_.Read("hour.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n') + 1), "logger,time_utc,M1 [%],M1_n,T1 [\u00B0C],T1_n\r\n");
  EXPECT_NE(csv.find("\r\nT6,2026-05-01T20:00:00Z,,,10,1\r\n"
                     "T5,2026-05-01T22:00:00Z,49.85,2,24.833333,3\r\n"),
            std::string::npos)
      << csv;
}

TEST_P(PeriodMeans, NetcdfGivesEachPeriodItsBoundsMeansAndCounts) {
  StoreAschau();
  const fs::path nc = dir_.path() / "Aschau.nc";
  const exports::ExportOutcome outcome = Export("Aschau", FileFormat::netcdf, nc, MeanPeriod::hour);
  ASSERT_EQ(outcome.status, ExportStatus::written) << outcome.detail;
  EXPECT_EQ(outcome.records, 18u);
  const json means = MeansBesidePandas("hour");

  // The loggers' records are minutes apart, their hours the same: one file.
  const json file = formats_test::ReadBack(nc);
  EXPECT_EQ(file["dimensions"], json({{"station", 2}, {"time", 5}, {"nv", 2}}));
  const json& v = file["variables"];
  std::vector<double> middles, bounds;
  for (const std::int64_t hour : {0, 2, 3, 4, 5}) {
    middles.push_back(static_cast<double>(k2000 + 3600 * hour + 1800));
    bounds.push_back(static_cast<double>(k2000 + 3600 * hour));
    bounds.push_back(static_cast<double>(k2000 + 3600 * hour + 3600));
  }
  EXPECT_EQ(v["time"]["values"], json(middles));
  EXPECT_EQ(v["time"]["attributes"]["bounds"], "time_bnds");
  EXPECT_EQ(v["time_bnds"]["dimensions"], json({"time", "nv"}));
  EXPECT_EQ(v["time_bnds"]["values"].flatten().size(), bounds.size());
  std::vector<double> flat;
  for (const json& cell : v["time_bnds"]["values"])
    flat.insert(flat.end(), cell.begin(), cell.end());
  EXPECT_EQ(flat, bounds);
  for (const char* channel : {"M1", "T1"}) {
    SCOPED_TRACE(channel);
    const json& attributes = v[channel]["attributes"];
    EXPECT_EQ(attributes["cell_methods"], "time: mean");
    EXPECT_EQ(attributes["ancillary_variables"], std::string(channel) + "_n");
    EXPECT_EQ(v[std::string(channel) + "_n"]["attributes"]["standard_name"],
              "number_of_observations");
  }
  EXPECT_EQ(v["T1"]["attributes"]["standard_name"], "soil_temperature");
  EXPECT_EQ(v["M1_depth"]["values"], json({0.1f, "NaN"}));
  EXPECT_FALSE(v.contains("M1_flag"));
  EXPECT_FALSE(v.contains("place"));
  // T6 lacks M1: its counts are the fill value.
  EXPECT_EQ(v["M1_n"]["values"], json({{2, 2, 2, 3, 1}, {-1, -1, -1, -1, -1}}));
  EXPECT_EQ(v["T1_n"]["values"], json({{2, 3, 2, 3, 1}, {1, 1, 1, 1, 1}}));
  // The means those of the CSV, as floats; T5's rows come first of each hour.
  const json& rows = means["written"];
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < 2; ++c) {
      const json& csv = rows[r][2][c];
      const json& cell = v[c == 0 ? "M1" : "T1"]["values"][r % 2][r / 2];
      if (csv[0].is_null())
        EXPECT_EQ(cell, "NaN") << r << " " << c;
      else
        EXPECT_NEAR(cell.get<double>(), csv[0].get<double>(), 1e-4) << r << " " << c;
    }
}

TEST_P(PeriodMeans, LoggersOfOtherPeriodsGetANetcdfFileEach) {
  // T8 has no record in T7's second hour.
  Store("T7", 0, {0x01}, 3600, {{k2000, {3600}}, {k2000 + 3600, {3700}}});
  Store("T8", 0, {0x01}, 3600, {{k2000 + 300, {3800}}});
  store_->NoteStation({"Moosham", "/dev/ttyUSB2", 47.9, 12.0, 500.0, 3600, 0, {}},
                      formats_test::Seen(k2000 - 86400));
  store_->NameLogger("T7", "Moosham");
  store_->NameLogger("T8", "Moosham");
  EXPECT_EQ(
      Export("Moosham", FileFormat::netcdf, dir_.path() / "Moosham.nc", MeanPeriod::hour).status,
      ExportStatus::needs_folder);
  const exports::ExportOutcome outcome =
      Export("Moosham", FileFormat::netcdf, dir_.path(), MeanPeriod::hour);
  ASSERT_EQ(outcome.status, ExportStatus::written) << outcome.detail;
  ASSERT_EQ(outcome.paths.size(), 2u);
  for (const auto& [logger, counts] : {std::pair{"T7", json({1, 1})}, std::pair{"T8", json({1})}}) {
    SCOPED_TRACE(logger);
    const json file =
        formats_test::ReadBack(dir_.path() / ("Moosham_" + std::string(logger) + ".nc"));
    EXPECT_EQ(file["variables"]["M1_n"]["values"], counts);
    EXPECT_EQ(
        file["attributes"]["title"],
        "Hourly means of the soil measurements of station Moosham, logger " + std::string(logger));
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, PeriodMeans, testing::ValuesIn(archive_test::Backends()),
                         [](const testing::TestParamInfo<archive_test::Backend>& row) {
                           return row.param.name;
                         });

}  // namespace
