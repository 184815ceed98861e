// Each record's offset and version of the station file, from the sync log
// and the versions' times: the visit that collected a record, and the
// version that held at its time, at the edges where they change.
#include "exports/record_times.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using exports::RecordTimes;
using exports::VisitOffset;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

constexpr std::int64_t k0600 = 1777615200;  // 2026-05-01T06:00:00Z

system_clock::time_point At(std::int64_t utc) { return system_clock::time_point(seconds(utc)); }

// The count a clock `offset` ahead of UTC shows at `utc`.
std::uint32_t Count(std::int64_t utc, logger::UtcOffset offset) {
  return static_cast<std::uint32_t>(logger::CountOfUtc(utc, offset));
}

TEST(RecordTimes, AVisitIsTakenOnceWithItsOffset) {
  const auto entry = [](const char* logger, std::int64_t started,
                        std::optional<system_clock::time_point> visit,
                        std::optional<std::int32_t> offset) {
    archive::SyncLogEntry one;
    one.logger = logger;
    one.started = one.ended = At(started);
    one.visit = visit;
    one.utc_offset_s = offset;
    return one;
  };
  // Two series of one visit, another logger, a visit without an offset, and
  // an entry of before visits were kept (its start is its visit).
  const std::vector<archive::SyncLogEntry> log{
      entry("T1", k0600 + 10, At(k0600) + milliseconds(700), 3600),
      entry("T1", k0600 + 20, At(k0600) + milliseconds(700), 3600),
      entry("T2", k0600 + 30, std::nullopt, 7200),
      entry("T1", k0600 + 40, std::nullopt, std::nullopt),
      entry("T1", k0600 - 86400, std::nullopt, 0),
  };
  EXPECT_EQ(exports::VisitOffsets(log, "T1"),
            (std::vector<VisitOffset>{{k0600 - 86400, 0}, {k0600, 3600}}));
  EXPECT_EQ(exports::VisitOffsets(log, "T3"), std::vector<VisitOffset>{});
}

TEST(RecordTimes, ARecordTakesTheOffsetOfTheVisitThatCollectedIt) {
  // +01:00 at 07:00Z, then +00:00 at 09:00Z, then +01:00 again at 12:00Z.
  const RecordTimes times({{k0600 + 3600, 3600}, {k0600 + 3 * 3600, 0}, {k0600 + 6 * 3600, 3600}},
                          7200, {});
  const struct {
    const char* name;
    std::uint32_t count;
    logger::UtcOffset offset;
  } cases[] = {
      {"long before the first visit", Count(k0600 - 86400, 3600), 3600},
      {"at the first visit's time", Count(k0600 + 3600, 3600), 3600},
      {"a second after it, by its offset", Count(k0600 + 3601, 3600), 0},
      {"collected by the first by its offset", Count(k0600 + 2 * 3600, 0), 3600},
      {"before the second visit", Count(k0600 + 2 * 3600 + 1800, 0), 0},
      {"at the second visit", Count(k0600 + 3 * 3600, 0), 0},
      {"after it, collected by the third", Count(k0600 + 4 * 3600, 3600), 3600},
      {"newer than every visit", Count(k0600 + 86400, 3600), 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(times.OffsetOf(c.count), c.offset);
  }
  EXPECT_EQ(times.LeastOffset(), 0);
  EXPECT_EQ(times.MostOffset(), 3600);

  const RecordTimes never({}, 7200, {});
  EXPECT_EQ(never.OffsetOf(Count(k0600, 7200)), 7200);
  EXPECT_EQ(never.UtcOf(Count(k0600, 7200)), k0600);
  EXPECT_EQ(never.LeastOffset(), 7200);
}

TEST(RecordTimes, VisitsOfOneOffsetInARowAreOneChange) {
  // +01:00 at 07:00Z and 08:00Z, then +00:00 at 09:00Z and 10:00Z.
  const RecordTimes times({{k0600 + 3600, 3600},
                           {k0600 + 2 * 3600, 3600},
                           {k0600 + 3 * 3600, 0},
                           {k0600 + 4 * 3600, 0}},
                          7200, {});
  EXPECT_EQ(times.Offsets(), (std::vector<logger::UtcOffset>{3600, 0}));
  EXPECT_EQ(times.Reaches(),
            (std::vector<std::int64_t>{Count(k0600 + 2 * 3600, 3600), Count(k0600 + 4 * 3600, 0)}));
  EXPECT_EQ(times.OffsetOf(Count(k0600 + 2 * 3600, 3600)), 3600);
  EXPECT_EQ(times.OffsetOf(Count(k0600 + 2 * 3600 + 1, 3600)), 0);

  // One offset over every visit reads as a logger of that offset alone.
  const RecordTimes one({{k0600, 3600}, {k0600 + 86400, 3600}}, 7200, {});
  EXPECT_EQ(one.Offsets(), std::vector<logger::UtcOffset>{3600});
  EXPECT_EQ(one.OffsetOf(Count(k0600 + 2 * 86400, 3600)), 3600);
}

TEST(RecordTimes, ARecordTakesTheVersionThatHeldAtItsTime) {
  const RecordTimes times({}, 0, {k0600, k0600 + 600, k0600 + 1200});
  const struct {
    std::int64_t utc;
    std::size_t version;
  } cases[] = {{k0600 - 86400, 0}, {k0600, 0},        {k0600 + 599, 0},  {k0600 + 600, 1},
               {k0600 + 1199, 1},  {k0600 + 1200, 2}, {k0600 + 86400, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utc - k0600);
    EXPECT_EQ(times.VersionAt(c.utc), c.version);
  }
  EXPECT_EQ(RecordTimes({}, 0, {}).VersionAt(k0600), 0u);
}

}  // namespace
