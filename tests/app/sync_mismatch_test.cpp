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
            "series 1 of T12345FE (archive id 4, first record 2006-03-18 12:26:40): the logger "
            "no longer holds what the archive stored of it (its memory was rewritten, or it was "
            "cleared and its clock set back). Nothing was stored over it; the archive keeps its 200 "
            "records. To collect what the logger holds now, choose another archive (Archive > Open "
            "archive..., a new file) and sync the logger again: there it is a series of its own, "
            "and nothing of this archive is touched; for a shared archive, ask who keeps it for "
            "another one. Then read the logger's clock (Read Date / Time) and set it (Set Date / "
            "Time) before it records again, so that its next series is told apart.");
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
