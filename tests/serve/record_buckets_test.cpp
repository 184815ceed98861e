// The bucket picks against a brute-force computation: every record of a
// bucket compared with every other, over fixtures whose peaks sit on the
// buckets' edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "brute_force_picks.h"
#include "serve/record_buckets.h"

namespace {

using serve::BucketGrid;
using serve::BucketPicker;
using serve::Reading;
using serve_test::BruteForcePicks;

Reading At(std::int64_t time, std::vector<std::optional<double>> values) {
  return {time, values, std::vector<std::string>(values.size())};
}

std::vector<Reading> Picked(const std::vector<Reading>& all, const BucketGrid& grid) {
  std::vector<Reading> picked;
  BucketPicker picker(grid, all.empty() ? 0 : all.front().values.size(),
                      [&picked](const Reading& r) { picked.push_back(r); });
  for (const Reading& r : all) picker.Add(r);
  picker.Finish();
  return picked;
}

struct Fixture {
  const char* name;
  BucketGrid grid;
  std::vector<Reading> records;
};

// Two channels over 0..99 in ten buckets of ten seconds, a record each second:
// flat, but for peaks on the first and last second of buckets.
std::vector<Reading> EdgePeaks() {
  std::vector<Reading> records;
  for (std::int64_t t = 0; t < 100; ++t) {
    double a = 5, b = -5;
    if (t % 10 == 0) a = 50.0 + static_cast<double>(t);   // a peak on each bucket's first second
    if (t % 10 == 9) a = -50.0 - static_cast<double>(t);  // a trough on its last
    if (t == 30 || t == 39) b = 99;  // the same peak twice in one bucket: the first counts
    if (t == 40) b = -99;
    records.push_back(At(t, {a, b}));
  }
  return records;
}

// Error codes (no value) in runs and alone, and a channel with no value at
// all in some buckets.
std::vector<Reading> WithErrors() {
  std::vector<Reading> records;
  for (std::int64_t t = 0; t < 60; t += 2) {
    std::optional<double> a = static_cast<double>((t * 7) % 13);
    std::optional<double> b = t < 20 ? std::nullopt : std::optional<double>(t % 5);
    Reading record = At(t, {a, b});
    if (t % 6 == 0) {
      record.values[0] = std::nullopt;
      record.errors[0] = "ERR00" + std::to_string(t % 10);
    }
    if (t >= 40 && t < 50) {
      record.values[1] = std::nullopt;
      record.errors[1] = "ERR009";
    }
    records.push_back(record);
  }
  return records;
}

// Uneven times: bursts and silences, buckets left empty.
std::vector<Reading> Bursts() {
  std::vector<Reading> records;
  for (const std::int64_t t : {1000, 1001, 1002, 1499, 1500, 1501, 4000, 4001, 9998, 9999, 10000})
    records.push_back(At(t, {static_cast<double>(t % 17), static_cast<double>(-(t % 11))}));
  return records;
}

// A rising line on each channel, so that every bucket's first and last are
// its extremes, with quality flags on records in between: the first of
// each channel's in a bucket is kept, an error code's flag aside.
std::vector<Reading> Flagged() {
  constexpr quality::Flags kSpike = quality::BitOf(quality::Flag::spike);
  constexpr quality::Flags kManual = quality::BitOf(quality::Flag::manual);
  constexpr quality::Flags kCoded = quality::BitOf(quality::Flag::error_code);
  std::vector<Reading> records;
  for (std::int64_t t = 0; t < 40; ++t) {
    Reading record = At(t, {static_cast<double>(t), static_cast<double>(2 * t)});
    record.flags = {0, 0};
    records.push_back(record);
  }
  records[3].flags = {kSpike, 0};
  records[5].flags = {kSpike, 0};  // the bucket's second of channel 0: dropped
  records[6].flags = {0, kManual | kSpike};
  records[13].values[1] = std::nullopt;  // an error code, which its own pick keeps...
  records[13].errors[1] = "ERR00";
  records[13].flags = {0, kCoded};
  records[15].flags = {0, kManual};  // ... and a flag after it, kept besides
  records[24].flags = {kManual, kManual};  // one record for both channels
  return records;
}

TEST(BucketPicks, EqualTheBruteForceComputation) {
  const std::vector<Fixture> fixtures = {
      {"peaks on bucket edges", {0, 99, 10}, EdgePeaks()},
      {"one bucket", {0, 99, 1}, EdgePeaks()},
      {"a bucket per record", {0, 99, 100}, EdgePeaks()},
      {"buckets of uneven width", {0, 99, 7}, EdgePeaks()},
      {"error codes", {0, 59, 4}, WithErrors()},
      {"bursts and empty buckets", {1000, 10000, 9}, Bursts()},
      {"records outside the span go to the end buckets", {1500, 4000, 3}, Bursts()},
      {"quality flags", {0, 39, 4}, Flagged()},
  };
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    EXPECT_EQ(Picked(fixture.records, fixture.grid),
              BruteForcePicks(fixture.records, fixture.grid));
  }
}

TEST(BucketPicks, KeepEveryPeakAndAtMostTwoPlusTwoPerChannelABucket) {
  const std::vector<Reading> all = EdgePeaks();
  const BucketGrid grid{0, 99, 10};
  const std::vector<Reading> picked = Picked(all, grid);
  std::map<std::int64_t, int> per_bucket;
  for (const Reading& r : picked) ++per_bucket[grid.BucketOf(r.time)];
  for (const auto& [bucket, count] : per_bucket) EXPECT_LE(count, 2 + 2 * 2) << bucket;
  const auto has = [&picked](std::int64_t t) {
    return std::any_of(picked.begin(), picked.end(), [t](const Reading& r) { return r.time == t; });
  };
  for (std::int64_t t = 0; t < 100; t += 10) {
    EXPECT_TRUE(has(t)) << t;
    EXPECT_TRUE(has(t + 9)) << t + 9;
  }
  EXPECT_TRUE(has(30));
  EXPECT_TRUE(has(40));
}

TEST(BucketPicks, KeepTheFirstErrorCodeOfEachChannelInEveryBucket) {
  // A record a second, channel 0 coded every 7th second and channel 1 in a
  // run: more codes than buckets, a value peak in every bucket besides.
  std::vector<Reading> all;
  for (std::int64_t t = 0; t < 1000; ++t) {
    Reading record = At(t, {static_cast<double>(t % 50), static_cast<double>(t % 13)});
    if (t % 7 == 3) {
      record.values[0] = std::nullopt;
      record.errors[0] = "ERR003";
    }
    if (t >= 500 && t < 600) {
      record.values[1] = std::nullopt;
      record.errors[1] = "ERR00";
    }
    all.push_back(record);
  }
  const BucketGrid grid{0, 999, 20};
  const std::vector<Reading> picked = Picked(all, grid);
  for (std::size_t c = 0; c < 2; ++c) {
    std::map<std::int64_t, std::int64_t> first_coded;  // by bucket
    for (const Reading& r : all)
      if (!r.errors[c].empty()) first_coded.emplace(grid.BucketOf(r.time), r.time);
    std::map<std::int64_t, std::int64_t> kept;
    for (const Reading& r : picked)
      if (!r.errors[c].empty()) kept.emplace(grid.BucketOf(r.time), r.time);
    EXPECT_EQ(kept, first_coded) << "channel " << c;
  }
  std::map<std::int64_t, int> per_bucket;
  for (const Reading& r : picked) ++per_bucket[grid.BucketOf(r.time)];
  for (const auto& [bucket, count] : per_bucket) EXPECT_LE(count, 2 + 3 * 2) << bucket;
}

TEST(BucketPicks, KeepTheFirstFlaggedRecordOfEachChannelInEveryBucket) {
  std::vector<std::int64_t> kept;
  for (const Reading& r : Picked(Flagged(), {0, 39, 4})) kept.push_back(r.time);
  EXPECT_EQ(kept, (std::vector<std::int64_t>{0, 3, 6, 9, 10, 13, 15, 19, 20, 24, 29, 30, 39}));
}

TEST(BucketGrid, CutsTheSpanIntoEqualParts) {
  const BucketGrid grid{100, 199, 4};
  EXPECT_EQ(grid.BucketOf(100), 0);
  EXPECT_EQ(grid.BucketOf(124), 0);
  EXPECT_EQ(grid.BucketOf(125), 1);
  EXPECT_EQ(grid.BucketOf(175), 3);
  EXPECT_EQ(grid.BucketOf(199), 3);
  EXPECT_EQ(grid.BucketOf(50), 0);
  EXPECT_EQ(grid.BucketOf(500), 3);
}

}  // namespace
