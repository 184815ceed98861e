// The export's stream from the archive: a logger's series merged by time,
// each record once (across the chunks a series is read in, too), the union
// of their channels, UTC from the logger's offset, and the span in UTC or
// in shown times. On every back end, since each reads a series its own way.
#include "formats/archive_stream.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "archive/backends.h"
#include "formats/records_export.h"
#include "support/temp_dir.h"

namespace {

constexpr std::uint32_t kStart = 200000000;  // 2006-05-03T19:33:20, standard time

class ArchiveStream : public ::testing::TestWithParam<archive_test::Backend> {
 protected:
  void SetUp() override {
    if (!GetParam().unavailable.empty()) GTEST_SKIP() << GetParam().unavailable;
    places_ = GetParam().places(dir_.path());
    store_ = archive::OpenArchive(places_->New());
    // M1 and T1 every 10 minutes, more records than a chunk holds; then M1
    // and M2, every 10 minutes from 5 minutes in, overlapping it.
    const auto first = store_->AddSeries({"T12345FE", 0, kStart}, {0x01, 0x01});
    std::vector<archive::Record> records;
    for (std::uint32_t i = 0; i < 10000; ++i)
      records.push_back({kStart + 600 * i, {static_cast<std::uint16_t>(3600 + i % 100), 2932}});
    store_->CommitBlocks(first, records, {0, 0, records.size(), records.back().time});
    const auto second = store_->AddSeries({"T12345FE", 5, kStart + 300}, {0x03});
    records.clear();
    for (std::uint32_t i = 0; i < 50; ++i)
      records.push_back({kStart + 300 + 600 * i, {20003, 8000}});
    store_->CommitBlocks(second, records, {5, 0, records.size(), records.back().time});
    // Another logger's series is not the logger's.
    const auto other = store_->AddSeries({"T2", 0, kStart}, {0x01});
    const std::vector<archive::Record> one{{kStart, {3600}}};
    store_->CommitBlocks(other, one, {0, 0, 1, kStart});
  }

  formats::ExportSelection Selection() const {
    formats::ExportSelection selection;
    selection.station.name = "T12345FE";
    formats::LoggerSource& logger = selection.loggers.emplace_back();
    logger.logger = "T12345FE";
    logger.offsets.without_visit = 3600;
    logger.versions = {{0, {"Karolinenfeld", 47.9, 12.1, 475.0}, {0.05, 0.2}, {"TDR-1"}}};
    return selection;
  }

  testing_support::TempCurrentDir dir_;
  std::unique_ptr<archive_test::Places> places_;
  std::unique_ptr<archive::Archive> store_;
};

TEST_P(ArchiveStream, MergesALoggersSeriesOnceEachInTimeOrder) {
  std::optional<formats::ExportSource> source = formats::OpenExportSource(*store_, Selection());
  ASSERT_TRUE(source);
  ASSERT_EQ(source->metadata.loggers.size(), 1u);
  const auto& channels = source->metadata.loggers[0].channels;
  ASSERT_EQ(channels.size(), 3u);
  EXPECT_EQ(channels[0].head, "M1");
  EXPECT_EQ(channels[1].head, "M2");
  EXPECT_EQ(channels[2].head, "T1");
  EXPECT_EQ(channels[2].unit, "\u00B0C");
  const auto& places = source->metadata.loggers[0].versions.at(0).places;
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].depth, 0.05);
  EXPECT_EQ(places[1].depth, 0.2);
  EXPECT_EQ(places[2].depth, 0.05);  // probe channel 1
  EXPECT_EQ(places[0].sensor, "TDR-1");
  EXPECT_EQ(places[1].sensor, "");

  std::set<std::uint32_t> counts;
  std::size_t records = 0;
  std::int64_t last = 0;
  while (const formats::StreamRecord* record = source->records->Next()) {
    ++records;
    counts.insert(record->count);
    EXPECT_EQ(record->utc, logger::kUnixOf2000 + record->count - 3600);
    EXPECT_GT(record->utc, last);
    last = record->utc;
    const bool of_second = (record->count - kStart) % 600 == 300;
    ASSERT_EQ(record->cells.size(), 3u);
    // Each series' cells, and none of a channel its series lacks.
    EXPECT_EQ(record->cells[0].Text(),
              of_second
                  ? "ERR003"
                  : formats::CellOf(
                        1, static_cast<std::uint16_t>(3600 + (record->count - kStart) / 600 % 100),
                        logger::DisplayMode::moisture)
                        .Text());
    EXPECT_EQ(record->cells[1].kind,
              of_second ? formats::CellKind::value : formats::CellKind::absent);
    EXPECT_EQ(record->cells[2].kind,
              of_second ? formats::CellKind::absent : formats::CellKind::value);
  }
  EXPECT_EQ(records, 10050u);
  EXPECT_EQ(counts.size(), records);
}

TEST_P(ArchiveStream, TheSpanIsCutInUtcOrInShownTimes) {
  // The logger counts kStart at 18:33:20 UTC (+01:00); in May it shows
  // 20:33:20.
  const std::int64_t start_utc = logger::kUnixOf2000 + kStart - 3600;
  const struct {
    const char* name;
    formats::TimeBound from, to;
    std::uint32_t first, last;  // counts
    std::size_t records;
  } cases[] = {
      {"UTC", {start_utc + 600, {}}, {start_utc + 1200, {}}, kStart + 600, kStart + 1200, 3},
      {"shown",
       {{}, port::LocalDateTime{2006, 5, 3, 20, 43, 20}},
       {{}, port::LocalDateTime{2006, 5, 3, 20, 53, 20}},
       kStart + 600,
       kStart + 1200,
       3},
      {"UTC from, shown to",
       {start_utc + 900, {}},
       {{}, port::LocalDateTime{2006, 5, 3, 20, 53, 20}},
       kStart + 900,
       kStart + 1200,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    formats::ExportSelection selection = Selection();
    selection.from = c.from;
    selection.to = c.to;
    auto source = formats::OpenExportSource(*store_, selection);
    ASSERT_TRUE(source);
    std::vector<std::uint32_t> counts;
    while (const formats::StreamRecord* record = source->records->Next())
      counts.push_back(record->count);
    ASSERT_EQ(counts.size(), c.records);
    EXPECT_EQ(counts.front(), c.first);
    EXPECT_EQ(counts.back(), c.last);
  }
  formats::ExportSelection before = Selection();
  before.to.utc = start_utc - 1;
  auto none = formats::OpenExportSource(*store_, before);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->records->Next(), nullptr);
  formats::ExportSelection nobody = Selection();
  nobody.loggers[0].logger = "T9";
  EXPECT_FALSE(formats::OpenExportSource(*store_, nobody));
}

TEST_P(ArchiveStream, ExportOfALoggerOrOneSeriesWritesItsRecords) {
  formats::RecordsExportRequest request;
  request.name = "T12345FE";
  request.files.format = formats::FileFormat::csv;
  request.files.output = dir_.path();
  exports::ExportOutcome written = formats::ExportRecords(*store_, request);
  ASSERT_EQ(written.status, exports::ExportStatus::written) << written.detail;
  EXPECT_EQ(written.records, 10050u);
  EXPECT_EQ(written.paths,
            (std::vector<std::filesystem::path>{dir_.path() / "T12345FE.csv",
                                                dir_.path() / "T12345FE.datapackage.json"}));

  request.of = formats::RecordsExportRequest::Of::series;
  request.series = 2;
  request.files.output = dir_.path() / "second.csv";
  written = formats::ExportRecords(*store_, request);
  ASSERT_EQ(written.status, exports::ExportStatus::written) << written.detail;
  EXPECT_EQ(written.records, 50u);
  EXPECT_EQ(dir_.Read("second.csv").substr(0, 43), "time,time_utc,M1 [%],M2 [%],errors,qc\r\n2006");

  for (const auto& [of, name] : {std::pair{formats::RecordsExportRequest::Of::station, "T12345FE"},
                                 std::pair{formats::RecordsExportRequest::Of::logger, "T9"}}) {
    request.of = of;
    request.name = name;
    EXPECT_EQ(formats::ExportRecords(*store_, request).status, exports::ExportStatus::unknown);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveStream, testing::ValuesIn(archive_test::Backends()),
                         [](const testing::TestParamInfo<archive_test::Backend>& row) {
                           return row.param.name;
                         });

}  // namespace
