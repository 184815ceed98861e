// The records API's replies as the site gives them: kept while the logger's
// series are unchanged, made anew at the request after a record is added,
// each span and size its own, and tagged so that a client holding the
// reply is told it is still the same (304).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "backends.h"
#include "quality/quality_flag.h"
#include "serve/archive_pool.h"
#include "serve/logger_records.h"
#include "serve/logger_station.h"
#include "serve/web_site.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Moisture 1 and temperature 1 and 2.
constexpr archive::ChannelMasks kMasks{0x01, 0x03, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint32_t kFirst = 200000000;

using Folder = testing_support::TempDir;

std::string Header(const serve::HttpReply& reply, const std::string& name) {
  for (const auto& [key, value] : reply.headers)
    if (key == name) return value;
  return "";
}

class RecordsReplies : public testing::TestWithParam<archive_test::Backend> {
 protected:
  void SetUp() override {
    if (!GetParam().unavailable.empty()) GTEST_SKIP() << GetParam().unavailable;
    places_ = GetParam().places(folder_.path());
    location_ = places_->New();
    writer_ = archive::OpenArchive(location_);
    series_ = writer_->AddSeries({"T1", 0, kFirst}, kMasks);
    std::vector<archive::Record> records;
    for (std::uint16_t i = 0; i < 100; ++i)
      records.push_back({kFirst + 600u * i, {static_cast<std::uint16_t>(1500 + i), 2932, 2952}});
    Store(records);
    pool_ = std::make_unique<serve::ArchivePool>(location_);
    site_ = std::make_unique<serve::WebSite>(*pool_, serve::SiteFiles{}, log_);
  }

  void Store(const std::vector<archive::Record>& records) {
    stored_ += records.size();
    writer_->CommitBlocks(series_, records, {0, 0, stored_, records.back().time});
  }

  serve::HttpReply Ask(const std::string& points, const std::string& tag = "") const {
    return site_->Answer({"/api/logger/T1/records", {{"points", points}}, false, tag});
  }

  // The reply made afresh from the archive as it is now.
  std::string Afresh(std::int64_t points) const {
    const auto reader = archive::OpenArchive(location_, {.access = archive::Access::kRead});
    return serve::RecordsJson(*serve::ReadLoggerRecords(
        *reader, "T1", serve::StationOfLogger(*reader, "T1", std::chrono::system_clock::now()),
        {std::nullopt, std::nullopt, points}));
  }

  Folder folder_;
  std::unique_ptr<archive_test::Places> places_;
  std::string location_;
  std::unique_ptr<archive::Archive> writer_;
  archive::SeriesId series_ = 0;
  std::uint64_t stored_ = 0;
  std::ostringstream log_;
  std::unique_ptr<serve::ArchivePool> pool_;
  std::unique_ptr<serve::WebSite> site_;
};

TEST_P(RecordsReplies, AreGivenAgainUntilARecordIsAddedAndTaggedForTheClient) {
  const serve::HttpReply first = Ask("10");
  ASSERT_EQ(first.status, 200u) << first.body;
  EXPECT_EQ(first.body, Afresh(10));
  const std::string tag = Header(first, "ETag");
  EXPECT_FALSE(tag.empty());
  EXPECT_EQ(Header(first, "Cache-Control"), "no-cache");

  const serve::HttpReply again = Ask("10");
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(Header(again, "ETag"), tag);
  const serve::HttpReply held = Ask("10", tag);
  EXPECT_EQ(held.status, 304u);
  EXPECT_TRUE(held.body.empty());
  // Another size of the same span is a reply of its own.
  const serve::HttpReply other = Ask("1000");
  EXPECT_EQ(other.body, Afresh(1000));
  EXPECT_NE(Header(other, "ETag"), tag);

  // A sync adds a record of a new peak between two requests.
  Store({{kFirst + 600u * 100, {1500, 2932, 3500}}});
  const serve::HttpReply changed = Ask("10", tag);
  ASSERT_EQ(changed.status, 200u);
  EXPECT_NE(changed.body, first.body);
  EXPECT_EQ(changed.body, Afresh(10));
  EXPECT_NE(Header(changed, "ETag"), tag);
  EXPECT_EQ(Ask("1000").body, Afresh(1000));
}

TEST_P(RecordsReplies, AreMadeAgainWhenTheOffsetsOfTheVisitsChange) {
  const auto visit = [&](std::uint32_t after, logger::UtcOffset offset) {
    const std::chrono::system_clock::time_point at{
        std::chrono::seconds(logger::UtcOfCount(kFirst + 600u * after + 300, offset))};
    writer_->LogSync({at, at, "T1", series_, 0, 1, true, "", std::nullopt, offset});
  };
  visit(99, 3600);
  const serve::HttpReply first = Ask("1000");
  EXPECT_EQ(first.body, Afresh(1000));
  // A visit of another offset, older than the last one, logged late: the
  // last visit's offset and the records are as they were.
  visit(49, 0);
  const serve::HttpReply changed = Ask("1000", Header(first, "ETag"));
  ASSERT_EQ(changed.status, 200u);
  EXPECT_NE(changed.body, first.body);
  EXPECT_EQ(changed.body, Afresh(1000));
}

TEST_P(RecordsReplies, NameTheLinesByTheStationsVersionsAndAreMadeAgainWhenOneIsAdded) {
  const std::chrono::system_clock::time_point first{
      std::chrono::seconds(logger::UtcOfCount(kFirst, 0))};
  archive::StationInfo station{
      "Karolinenfeld", "/dev/ttyUSB0", 47.89, 12.12, 475.0, 0, 0, {{"T1", {0.05}, {"TDR-1"}}}};
  writer_->NoteStation(station, first);
  writer_->NameLogger("T1", "Karolinenfeld");
  const serve::HttpReply before = Ask("1000");
  EXPECT_NE(before.body.find("\"names\":[\"M1 (0.05 m, TDR-1)\",\"T1 (0.05 m, TDR-1)\",\"T2\"]"),
            std::string::npos)
      << before.body;
  // The probe reinstalled after the 50th record: a version of its own, no record added.
  station.loggers = {{"T1", {0.08}, {"TDR-1b"}}};
  writer_->NoteStation(station, first + std::chrono::seconds(600 * 50));
  const serve::HttpReply after = Ask("1000", Header(before, "ETag"));
  ASSERT_EQ(after.status, 200u);
  EXPECT_EQ(after.body, Afresh(1000));
  EXPECT_NE(after.body.find("\"M1 (0.05 m, TDR-1; from "), std::string::npos) << after.body;
  EXPECT_NE(after.body.find(" 0.08 m, TDR-1b)\""), std::string::npos) << after.body;
}

// The operator's flags that meet the span, and the logger's page lists
// those in force; a flag added or removed makes the reply anew.
TEST_P(RecordsReplies, GiveTheOperatorsFlagsOfTheSpanAndAreMadeAgainWhenOneChanges) {
  const serve::HttpReply before = Ask("1000");
  EXPECT_NE(before.body.find("\"operator_flags\":[]"), std::string::npos) << before.body;
  const std::int64_t tenth = logger::UtcOfCount(kFirst + 600u * 10, 0);
  const archive::OperatorFlag flag = writer_->AddFlag(
      {"T1", {"M1"}, tenth, tenth + 600, "mowing", std::chrono::system_clock::time_point{}});
  const serve::HttpReply flagged = Ask("1000", Header(before, "ETag"));
  ASSERT_EQ(flagged.status, 200u);
  EXPECT_EQ(flagged.body, Afresh(1000));
  const std::string listed = "\"operator_flags\":[{\"flag\":" + std::to_string(flag.id) +
                             ",\"channels\":[\"M1\"],\"from\":" + std::to_string(tenth) +
                             ",\"to\":" + std::to_string(tenth + 600) +
                             ",\"reason\":\"mowing\",\"made\":0,\"by\":\"" + flag.by + "\"}]";
  EXPECT_NE(flagged.body.find(listed), std::string::npos) << flagged.body;
  // Spans that end before it or begin after it hold none.
  const std::vector<std::pair<std::int64_t, std::int64_t>> spans = {
      {tenth - 6000, tenth - 1}, {tenth + 601, tenth + 6000}};
  for (const auto& [from, to] : spans) {
    const serve::HttpReply span =
        site_->Answer({"/api/logger/T1/records",
                       {{"from", logger::UtcText(from)}, {"to", logger::UtcText(to)}},
                       false,
                       ""});
    ASSERT_EQ(span.status, 200u) << span.body;
    EXPECT_NE(span.body.find("\"operator_flags\":[]"), std::string::npos) << from;
  }
  const serve::HttpReply page = site_->Answer({"/logger/T1", {}, false, ""});
  EXPECT_NE(page.body.find("mowing"), std::string::npos) << page.body;

  writer_->RemoveFlag(flag.id, std::chrono::system_clock::now());
  const serve::HttpReply removed = Ask("1000", Header(flagged, "ETag"));
  ASSERT_EQ(removed.status, 200u);
  EXPECT_EQ(removed.body, before.body);
  EXPECT_EQ(site_->Answer({"/logger/T1", {}, false, ""}).body.find("mowing"), std::string::npos);
}

// Each value's quality flags, aligned with "time": a spike of the moisture,
// judged with the day around it even where the span asked holds only its
// hour, and an operator's flag on the records of its span and channel alone.
TEST_P(RecordsReplies, FlagASpikeByTheDayAroundItAndAnOperatorsFlagOnItsRecords) {
  // After the first 100 records' rise, M1 stays where it ended but for a
  // spike at record 250 (permittivity 22 against 16: a third more moisture).
  std::vector<archive::Record> calm;
  for (std::uint32_t i = 100; i < 400; ++i)
    calm.push_back(
        {kFirst + 600u * i, {static_cast<std::uint16_t>(i == 250 ? 2200 : 1599), 2932, 2952}});
  Store(calm);
  const auto utc = [](std::uint32_t i) { return logger::UtcOfCount(kFirst + 600u * i, 0); };
  writer_->AddFlag({"T1", {"M1"}, utc(300), utc(302), "probe dug up", {}});

  const auto expected = [&](std::int64_t time, std::size_t channel) {
    if (channel != 0) return quality::Flags{0};
    if (time == utc(250)) return quality::BitOf(quality::Flag::spike);
    if (time >= utc(300) && time <= utc(302)) return quality::BitOf(quality::Flag::manual);
    return quality::Flags{0};
  };
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> spans = {{200, 399}, {247, 253}};
  for (const auto& [from, to] : spans) {
    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
    const serve::HttpReply reply =
        site_->Answer({"/api/logger/T1/records",
                       {{"from", logger::UtcText(utc(from))}, {"to", logger::UtcText(utc(to))}},
                       false,
                       ""});
    ASSERT_EQ(reply.status, 200u) << reply.body;
    const nlohmann::json data = nlohmann::json::parse(reply.body);
    const auto& time = data["time"];
    ASSERT_EQ(time.size(), to - from + 1);
    ASSERT_EQ(data["flags"].size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) {
      ASSERT_EQ(data["flags"][c].size(), time.size());
      for (std::size_t i = 0; i < time.size(); ++i)
        EXPECT_EQ(data["flags"][c][i].get<quality::Flags>(),
                  expected(time[i].get<std::int64_t>(), c))
            << "channel " << c << " at record " << from + i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RecordsReplies, testing::ValuesIn(archive_test::Backends()),
                         [](const auto& row) { return row.param.name; });

}  // namespace
