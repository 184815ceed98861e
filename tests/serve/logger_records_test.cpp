// A logger's records as the charts get them, read from each back end:
// every record of a short span, and over a long one the bucket picks of
// all its series merged, compared with a brute-force pick over every record.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "backends.h"
#include "brute_force_picks.h"
#include "serve/logger_records.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using serve::Reading;

// Moisture 1 (quantity 1, a permittivity word) and temperature 1 and 2.
constexpr archive::ChannelMasks kMasks{0x01, 0x03, 0, 0, 0, 0, 0, 0, 0};
// Temperature 1 alone.
constexpr archive::ChannelMasks kTemperatureOnly{0x00, 0x01, 0, 0, 0, 0, 0, 0, 0};
constexpr logger::UtcOffset kOffset = 3600;
// A logger of no station whose visits stored no offset: its standard time is kOffset.
const serve::LoggerStation kNoStation{std::nullopt, kOffset, {}};

using Folder = testing_support::TempDir;

// The temperature word of t°C.
std::uint16_t Celsius(double t) { return static_cast<std::uint16_t>(std::lround(t * 10 + 2732)); }

// 1000 records a minute apart, temperatures flat but for peaks and troughs on the
// first and last minute of the buckets a 20-point query cuts (50 minutes wide),
// an error code (ERR00, word 0) every 37th record.
std::vector<archive::Record> MainSeries(std::uint32_t first) {
  std::vector<archive::Record> records;
  for (std::uint32_t i = 0; i < 1000; ++i) {
    double t1 = 10, t2 = 12;
    if (i % 50 == 0) t1 = 30 + i % 7;
    if (i % 50 == 49) t2 = -20 - i % 5;
    archive::Record r{first + i * 60,
                      {static_cast<std::uint16_t>(1500 + i % 300), Celsius(t1), Celsius(t2)}};
    if (i % 37 == 3) r.words[1] = 0;
    records.push_back(r);
  }
  return records;
}

// A second series of other channels, overlapping the main one's last third.
std::vector<archive::Record> OverlappingSeries(std::uint32_t first) {
  std::vector<archive::Record> records;
  for (std::uint32_t i = 0; i < 400; ++i)
    records.push_back({first + 30 + i * 60, {Celsius(i == 200 ? 40.0 : 15.0)}});
  return records;
}

struct Stored {
  std::unique_ptr<archive::Archive> archive;
  std::uint32_t first = 200000000;
};

Stored Fill(const std::string& location) {
  Stored s{archive::OpenArchive(location)};
  const auto main = MainSeries(s.first);
  const auto id = s.archive->AddSeries({"T1", 0, s.first}, kMasks);
  s.archive->CommitBlocks(id, main, {0, 0, main.size(), main.back().time});
  const auto other = OverlappingSeries(s.first + 600 * 60);
  const auto id2 = s.archive->AddSeries({"T1", 5, other.front().time}, kTemperatureOnly);
  s.archive->CommitBlocks(id2, other, {5, 0, other.size(), other.back().time});
  return s;
}

// Every record of the logger in the UTC span, merged by time, read with no thinning.
std::vector<Reading> Everything(const archive::Archive& store, std::int64_t from, std::int64_t to) {
  return serve::ReadLoggerRecords(store, "T1", kNoStation, {from, to, serve::kMostPoints})
      ->readings;
}

class LoggerRecords : public testing::TestWithParam<archive_test::Backend> {
 protected:
  void SetUp() override {
    if (!GetParam().unavailable.empty()) GTEST_SKIP() << GetParam().unavailable;
    places_ = GetParam().places(folder_.path());
    stored_ = Fill(places_->New());
  }
  std::int64_t Utc(std::uint32_t count) const { return logger::UtcOfCount(count, kOffset); }

  Folder folder_;
  std::unique_ptr<archive_test::Places> places_;
  Stored stored_;
};

TEST_P(LoggerRecords, AShortSpanGivesEveryRecordWithItsUtcTimeValuesAndCodes) {
  const archive::Archive& store = *stored_.archive;
  const std::int64_t from = Utc(stored_.first + 3 * 60);
  const auto got = serve::ReadLoggerRecords(store, "T1", kNoStation, {from, from + 60, 2000});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->heads, (std::vector<std::string>{"M1", "T1", "T2"}));
  EXPECT_EQ(got->units, (std::vector<std::string>{"%", "°C", "°C"}));
  ASSERT_EQ(got->readings.size(), 2u);
  const Reading& coded = got->readings[0];
  // The count is standard time: an hour east of UTC is an hour earlier in UTC.
  EXPECT_EQ(coded.time, stored_.first + 3 * 60 + logger::kUnixOf2000 - 3600);
  EXPECT_FALSE(coded.values[1]);
  EXPECT_EQ(coded.errors[1], "ERR00");
  EXPECT_EQ(coded.values[2], 12.0);
  EXPECT_EQ(got->readings[1].values[1], 10.0);
  EXPECT_EQ(got->readings[1].errors[1], "");
  EXPECT_TRUE(coded.values[0].has_value());

  EXPECT_EQ(got->error_records, 1u);
  const std::string json = serve::RecordsJson(*got);
  EXPECT_NE(json.find("\"time\":[" + std::to_string(coded.time) + ","), std::string::npos);
  EXPECT_NE(json.find("[null,10]"), std::string::npos) << json;
  EXPECT_NE(json.find("[\"ERR00\",null]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"names\":[\"M1\",\"T1\",\"T2\"]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"error_records\":1,\"channel_error_records\":[0,1,0]}"), std::string::npos)
      << json;
}

TEST_P(LoggerRecords, ALongSpanGivesTheBucketPicksOfAllItsSeriesMerged) {
  const archive::Archive& store = *stored_.archive;
  struct Span {
    const char* name;
    std::optional<std::int64_t> from, to;
    std::int64_t points;
  };
  const std::int64_t first = Utc(stored_.first), last = Utc(stored_.first + 999 * 60);
  const std::vector<Span> spans = {
      {"everything, buckets on the peaks", std::nullopt, std::nullopt, 20},
      {"a span inside, overlapping series", first + 500 * 60, last, 13},
      {"one bucket", first, last, 1},
  };
  for (const Span& span : spans) {
    SCOPED_TRACE(span.name);
    const auto got =
        serve::ReadLoggerRecords(store, "T1", kNoStation, {span.from, span.to, span.points});
    ASSERT_TRUE(got);
    const std::int64_t from = span.from.value_or(first);
    const std::int64_t to = span.to.value_or(Utc(stored_.first + 600 * 60 + 30 + 399 * 60));
    const auto all = Everything(store, from, to);
    ASSERT_GT(all.size(), static_cast<std::size_t>(span.points));
    EXPECT_EQ(got->readings, serve_test::BruteForcePicks(all, {from, to, span.points}));
    EXPECT_LE(got->readings.size(), static_cast<std::size_t>(span.points * (2 + 3 * 3)));
    // The codes of every record of the span are counted, not those kept.
    std::uint64_t coded = 0;
    std::vector<std::uint64_t> by_channel(3);
    for (const Reading& r : all) {
      for (std::size_t c = 0; c < 3; ++c) by_channel[c] += r.errors[c].empty() ? 0 : 1;
      coded += std::any_of(r.errors.begin(), r.errors.end(), [](auto& e) { return !e.empty(); });
    }
    ASSERT_GT(coded, 0u);
    EXPECT_EQ(got->error_records, coded);
    EXPECT_EQ(got->channel_error_records, by_channel);
  }
}

// The checks take a channel's saturation from the station's version that
// held for each record: M1 (28 to 33 %) lies above 0.25 m³/m³, below 0.5.
TEST_P(LoggerRecords, FlagEachRecordBySaturationOfTheVersionThatHeldForIt) {
  const archive::Archive& store = *stored_.archive;
  const std::int64_t first = Utc(stored_.first), change = Utc(stored_.first + 500 * 60);
  const formats::StationMetadata karolinenfeld{"Karolinenfeld", 47.89, 12.12, 475.0};
  const serve::LoggerStation station{"Karolinenfeld",
                                     kOffset,
                                     {{first, karolinenfeld, {0.05}, {"TDR-1"}, {""}, {0.25}},
                                      {change, karolinenfeld, {0.05}, {"TDR-1"}, {""}, {0.5}}}};
  const auto got = serve::ReadLoggerRecords(
      store, "T1", station, {first, Utc(stored_.first + 999 * 60), serve::kMostPoints});
  ASSERT_TRUE(got);
  std::size_t saturated = 0;
  for (const Reading& r : got->readings) {
    if (!r.values[0]) continue;
    const bool flagged = quality::Has(r.flags[0], quality::Flag::saturated);
    EXPECT_EQ(flagged, r.time < change) << r.time;
    saturated += flagged ? 1 : 0;
  }
  EXPECT_EQ(saturated, 500u);
}

TEST_P(LoggerRecords, AnUnknownLoggerAndAnEmptySpanAreToldApart) {
  const archive::Archive& store = *stored_.archive;
  EXPECT_FALSE(serve::ReadLoggerRecords(store, "T1' OR '1'='1", kNoStation, {}));
  const auto none = serve::ReadLoggerRecords(store, "T1", kNoStation, {0, 10, 2000});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->readings.empty());
  EXPECT_EQ(none->heads.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Backends, LoggerRecords, testing::ValuesIn(archive_test::Backends()),
                         [](const auto& row) { return row.param.name; });

}  // namespace
