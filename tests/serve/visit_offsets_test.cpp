// A logger whose offset changed between visits, read by the charts and by
// the download from each back end: every record keeps the UTC time of the
// visit that collected it, in the records API as in the CSV file, and a
// span at the change holds exactly the records whose own UTC time lies in it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "backends.h"
#include "serve/logger_download.h"
#include "serve/logger_records.h"
#include "support/temp_dir.h"

namespace {

using serve::Reading;

constexpr archive::ChannelMasks kTemperatureOnly{0x00, 0x01, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint32_t kFirst = 800000000;
constexpr std::uint32_t kStep = 600;
constexpr std::uint32_t kRecords = 300;
// The first visit collects the records up to this one, at +01:00; the
// second the rest, at +00:00: the UTC times jump by 70 minutes between.
constexpr std::uint32_t kLastOfFirstVisit = 149;

std::uint32_t CountOf(std::uint32_t i) { return kFirst + i * kStep; }

std::chrono::system_clock::time_point At(std::int64_t utc) {
  return std::chrono::system_clock::time_point{std::chrono::seconds(utc)};
}

// The UTC times of the CSV download's rows, in its order.
std::vector<std::int64_t> CsvTimes(const archive::Archive& store) {
  serve::DownloadSpace space(serve::kDefaultDownloadSpace);
  serve::DownloadRequest request;
  request.logger = "T9";
  const serve::LoggerDownload download = serve::WriteLoggerDownload(store, request, space);
  EXPECT_EQ(download.outcome.status, exports::ExportStatus::written)
      << exports::ExportText(download.outcome);
  std::string csv;
  char buffer[4096];
  for (ssize_t got; (got = ::read(download.file, buffer, sizeof buffer)) > 0;)
    csv.append(buffer, got);
  ::close(download.file);
  std::vector<std::int64_t> times;
  bool rows = false;
  for (std::size_t at = 0; at < csv.size();) {
    std::size_t end = csv.find('\n', at);
    if (end == std::string::npos) end = csv.size();
    const std::string line = csv.substr(at, end - at);
    at = end + 1;
    if (rows) {
      const std::size_t comma = line.find(',');
      const auto utc =
          logger::ParseUtcTime(line.substr(comma + 1, line.find(',', comma + 1) - comma - 1));
      EXPECT_TRUE(utc) << line;
      times.push_back(utc.value_or(0));
    }
    rows = rows || line.starts_with("time,time_utc");
  }
  return times;
}

std::vector<std::int64_t> TimesOf(const std::vector<Reading>& readings) {
  std::vector<std::int64_t> times;
  for (const Reading& reading : readings) times.push_back(reading.time);
  return times;
}

class VisitOffsets : public testing::TestWithParam<archive_test::Backend> {
 protected:
  void SetUp() override {
    if (!GetParam().unavailable.empty()) GTEST_SKIP() << GetParam().unavailable;
    places_ = GetParam().places(folder_.path());
    store_ = archive::OpenArchive(places_->New());
    std::vector<archive::Record> records;
    for (std::uint32_t i = 0; i < kRecords; ++i)
      records.push_back({CountOf(i), {static_cast<std::uint16_t>(2832 + i % 50)}});
    const auto id = store_->AddSeries({"T9", 0, kFirst}, kTemperatureOnly);
    store_->CommitBlocks(id, records, {0, 0, records.size(), records.back().time});
    const auto visit = [&](std::uint32_t last_count, logger::UtcOffset offset) {
      const std::int64_t utc = logger::UtcOfCount(last_count + kStep / 2, offset);
      store_->LogSync({At(utc), At(utc + 20), "T9", id, 1, 1, true, "", std::nullopt, offset});
    };
    visit(CountOf(kLastOfFirstVisit), 3600);
    visit(CountOf(kRecords - 1), 0);
  }

  std::vector<Reading> Read(std::optional<std::int64_t> from,
                            std::optional<std::int64_t> to) const {
    // The offset of a logger without visits is never taken: 2 hours tells it.
    return serve::ReadLoggerRecords(*store_, "T9", {std::nullopt, 7200, {}},
                                    {from, to, serve::kMostPoints})
        ->readings;
  }

  testing_support::TempDir folder_;
  std::unique_ptr<archive_test::Places> places_;
  std::unique_ptr<archive::Archive> store_;
};

TEST_P(VisitOffsets, EveryRecordHasTheUtcTimeOfTheDownload) {
  const std::vector<std::int64_t> times = TimesOf(Read(std::nullopt, std::nullopt));
  ASSERT_EQ(times.size(), kRecords);
  EXPECT_EQ(times, CsvTimes(*store_));
  EXPECT_EQ(times[kLastOfFirstVisit], logger::UtcOfCount(CountOf(kLastOfFirstVisit), 3600));
  EXPECT_EQ(times[kLastOfFirstVisit + 1], logger::UtcOfCount(CountOf(kLastOfFirstVisit + 1), 0));
}

TEST_P(VisitOffsets, ASpanAtTheChangeHoldsTheRecordsOfItsOwnUtcTimes) {
  const std::vector<std::int64_t> all = TimesOf(Read(std::nullopt, std::nullopt));
  struct Span {
    const char* name;
    std::int64_t from, to;
  };
  // Counts of the span by either offset take records that the other puts
  // outside it: 6 on either side here.
  const Span spans[] = {
      {"across the change", all[kLastOfFirstVisit - 2] + 1, all[kLastOfFirstVisit + 3] - 1},
      {"in the gap", all[kLastOfFirstVisit] + 1, all[kLastOfFirstVisit + 1] - 1},
      {"the last of the first visit", all[kLastOfFirstVisit], all[kLastOfFirstVisit]},
      {"up to the change", all[0], all[kLastOfFirstVisit]},
  };
  for (const Span& span : spans) {
    SCOPED_TRACE(span.name);
    std::vector<std::int64_t> within;
    for (const std::int64_t utc : all)
      if (utc >= span.from && utc <= span.to) within.push_back(utc);
    EXPECT_EQ(TimesOf(Read(span.from, span.to)), within);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, VisitOffsets, testing::ValuesIn(archive_test::Backends()),
                         [](const auto& row) { return row.param.name; });

}  // namespace
