// The logger's own numbers of the series a sync met, and the series list's tooltips with and
// without a sync.
#include <gtest/gtest.h>

#include "app/logger_series_numbers.h"

namespace {

collect::SeriesSync Met(archive::SeriesId id, int number, std::uint32_t first, std::uint32_t last,
                        std::uint64_t records) {
  collect::SeriesSync series;
  series.logger = "T12345FE";
  series.series = id;
  series.number = number;
  series.first_time = first;
  series.last_time = last;
  series.records_total = records;
  return series;
}

TEST(LoggerSeriesNumbers, TheOldestListedIsTheHighestNumber) {
  app::ArchiveSync sync;
  collect::LoggerSync logger;
  logger.logger = "T12345FE";
  logger.series_listed = 3;
  // The sync stopped after two of the three; the third (the newest) has none.
  logger.series = {Met(7, 2, 0, 600, 2), Met(9, 1, 1200, 1800, 2)};
  sync.report.loggers.push_back(logger);
  EXPECT_EQ(app::LoggerSeriesNumbers(sync), (std::map<archive::SeriesId, int>{{7, 2}, {9, 1}}));

  std::vector<logger::TRecordedSeries> listed(3);
  for (int i = 0; i < 3; ++i) {
    listed[static_cast<std::size_t>(i)].Number = i;
    listed[static_cast<std::size_t>(i)].FirstSector = static_cast<std::uint8_t>(4 - i);
    listed[static_cast<std::size_t>(i)].BlockCount = 10;
  }
  const std::vector<std::string> tips = app::SeriesTips(listed, "T12345FE", sync);
  ASSERT_EQ(tips.size(), 3u);
  EXPECT_EQ(tips[0],
            "series 0 of T12345FE: from sector 4, 10 blocks\nnot synced in this run: Archive > "
            "Sync logger gives its first and last record");
  EXPECT_EQ(tips[1],
            "series 1 of T12345FE: from sector 3, 10 blocks\nin the archive (archive id 9): "
            "2000-01-01 00:20:00 to 2000-01-01 00:30:00, 2 records");
  // Another logger's list learns nothing from it.
  EXPECT_TRUE(app::SeriesTips(listed, "T0000009", sync)[1].ends_with("first and last record"));
  EXPECT_TRUE(app::SeriesTips(listed, "T12345FE", std::nullopt)[2].starts_with(
      "series 2 of T12345FE: from sector 2, 10 blocks\nnot synced"));
}

}  // namespace
