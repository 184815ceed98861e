// The advice after "archive mismatch": the series, that nothing is lost,
// and the way out; nothing for any other outcome.
#include <gtest/gtest.h>

#include "app/sync_mismatch.h"

namespace {

TEST(MismatchAdvice, NamesTheSeriesKeepsEverythingAndPointsTheWayOut) {
  collect::SeriesSync series;
  series.logger = "T12345FE";
  series.series = 4;
  series.number = 1;
  series.first_time = 196000000;
  series.records_total = 200;
  series.error = collect::SyncEnd::archive_mismatch;
  EXPECT_EQ(app::MismatchAdvice(series),
            "series 1 of T12345FE (archive id 4, first record 2006-03-18 12:26:40): the logger no "
            "longer holds "
            "what the archive stored of it. Nothing was stored over it; the archive keeps its 200 "
            "records. To collect what the logger holds now, sync it into another archive "
            "(datalogger --archive NEW.sqlite); see \"When a sync reports archive mismatch\" in "
            "sync.md.");
  series.number.reset();
  EXPECT_TRUE(app::MismatchAdvice(series).starts_with("a series of T12345FE (archive id 4, "));
  series.series.reset();
  series.first_time.reset();
  EXPECT_TRUE(app::MismatchAdvice(series).starts_with("a series of T12345FE: the logger"));
  for (const collect::SyncError other :
       {collect::SyncError(devlink::Outcome::ok), collect::SyncError(devlink::Outcome::no_answer),
        collect::SyncError(devlink::Outcome::cancelled)}) {
    series.error = other;
    EXPECT_EQ(app::MismatchAdvice(series), "");
  }
}

}  // namespace
