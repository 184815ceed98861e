// The UTC time of one record, read from the end of its logger's log: the
// same as the whole log gives it, before, between and after visits of
// several offsets, and for a logger whose visits kept none.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "archive/archive.h"
#include "exports/record_times.h"
#include "support/temp_dir.h"

namespace {

constexpr std::int64_t k0600 = 1777615200;  // 2026-05-01T06:00:00Z

std::chrono::system_clock::time_point At(std::int64_t utc) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(utc));
}

std::uint32_t Count(std::int64_t utc, logger::UtcOffset offset) {
  return static_cast<std::uint32_t>(logger::CountOfUtc(utc, offset));
}

TEST(RecordUtc, IsTheWholeLogsTimeOfTheRecord) {
  testing_support::TempCurrentDir dir;
  const auto store = archive::OpenArchive((dir.path() / "archive.sqlite").string());
  const archive::SeriesId series = store->AddSeries({"T1", 0, Count(k0600, 0)}, {0x01});
  // +01:00 on day 0, +00:00 on day 3 and day 4, +02:00 on day 10.
  const struct {
    std::int64_t at;
    logger::UtcOffset offset;
  } visits[] = {
      {k0600, 3600}, {k0600 + 3 * 86400, 0}, {k0600 + 4 * 86400, 0}, {k0600 + 10 * 86400, 7200}};
  for (const auto& visit : visits) {
    archive::SyncLogEntry entry;
    entry.started = entry.ended = At(visit.at);
    entry.logger = "T1";
    entry.series = series;
    entry.complete = true;
    entry.utc_offset_s = visit.offset;
    store->LogSync(entry);
  }
  // A logger whose visit kept no offset.
  archive::SyncLogEntry old;
  old.started = old.ended = At(k0600);
  old.logger = "T2";
  store->LogSync(old);

  for (const char* logger : {"T1", "T2"}) {
    const exports::RecordTimes whole(exports::LoggerOffsetsOf(*store, logger));
    for (const std::int64_t day : {-30, -1, 0, 1, 2, 3, 4, 5, 9, 10, 11, 40}) {
      for (const std::int64_t shift : {-3600, -1, 0, 1, 3600}) {
        const std::uint32_t count = Count(k0600 + day * 86400 + shift, 0);
        SCOPED_TRACE(std::string(logger) + " day " + std::to_string(day) + " shift " +
                     std::to_string(shift));
        EXPECT_EQ(exports::RecordUtc(*store, logger, count), whole.UtcOf(count));
      }
    }
  }
}

}  // namespace
