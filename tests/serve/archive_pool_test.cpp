// The server's connections to an archive of the earlier schema version
// that a writer upgrades while the server runs: a connection taken from the
// pool after the upgrade reads the archive as it now is.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "backends.h"
#include "serve/archive_pool.h"
#include "support/temp_dir.h"

namespace {

class ArchivePoolUpgrade : public testing::TestWithParam<archive_test::Backend> {};

TEST_P(ArchivePoolUpgrade, AConnectionLentAfterAWriterUpgradedTheArchiveReadsTheNewSchema) {
  const archive_test::Backend& backend = GetParam();
  if (!backend.unavailable.empty()) GTEST_SKIP() << backend.unavailable;
  testing_support::TempDir folder;
  const auto places = backend.places(folder.path());
  const std::string location = places->New();
  constexpr int kRecords = 10;
  backend.make_version_1(location, kRecords);
  serve::ArchivePool pool(location);
  {
    const serve::ArchivePool::Lease before = pool.Borrow();
    ASSERT_EQ(before->ListSeries().size(), 1u);
    EXPECT_FALSE(before->SchemaChanged());
  }

  // A collect upgrades it and stores what only the new schema holds: the
  // visit's offset and clock, the station, and a record of a clock set
  // back, whose place comes after the records of later times.
  {
    const auto writer = archive::OpenArchive(location);
    const archive::SeriesInfo series = writer->ListSeries().at(0);
    const std::uint32_t set_back = series.key.first_time + 600;
    writer->CommitBlocks(series.id, std::vector<archive::Record>{{set_back, {0x0B8A}}},
                         {3, 7, kRecords + 1, set_back});
    const auto now = std::chrono::system_clock::now();
    writer->LogSync({now, now, "T12345FE", series.id, 1, 1, true, "", now, 7200, 5});
    writer->NoteStation({.name = "Field", .port = "/dev/ttyUSB0", .loggers = {{"T12345FE"}}}, now);
    writer->NameLogger("T12345FE", "Field");
  }

  const serve::ArchivePool::Lease after = pool.Borrow();
  const archive::SeriesInfo series = after->ListSeries().at(0);
  EXPECT_EQ(series.utc_offset_s, 7200);
  const archive::LoggerSummary summary = after->Summaries().at(0);
  EXPECT_EQ(summary.station, "Field");
  EXPECT_EQ(summary.clock_drift, 5);
  std::vector<std::uint32_t> times;
  after->ForEachRecord(series.id, {},
                       [&](const archive::RecordView& r) { times.push_back(r.time); });
  ASSERT_EQ(times.size(), kRecords + 1u);
  EXPECT_EQ(times.back(), series.key.first_time + 600) << "not in the order written";
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchivePoolUpgrade, testing::ValuesIn(archive_test::Backends()),
                         [](const auto& row) { return row.param.name; });

}  // namespace
