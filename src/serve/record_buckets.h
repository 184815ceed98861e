// The thinning of a span's records for a chart: the span cut into N equal
// time buckets, and of each bucket only the records that are its first, its
// last, or the minimum or maximum of any channel. So no peak is lost and a
// bucket gives at most 2 + 2 * channels records. The records arrive in time
// order and leave in it; a bucket is held only until the next one begins.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace serve {

// A record as the page shows it: UTC time, each channel's value (none
// where the logger wrote an error code) and that code ("" where none).
struct Reading {
  std::int64_t time = 0;
  std::vector<std::optional<double>> values;
  std::vector<std::string> errors;
  bool operator==(const Reading&) const = default;
};

// `count` equal buckets over the times `first` to `last`, both inclusive.
struct BucketGrid {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t count = 1;
  // 0 to count - 1; times outside the span go to the nearest bucket.
  std::int64_t BucketOf(std::int64_t time) const;
};

class BucketPicker {
 public:
  using Emit = std::function<void(const Reading&)>;
  BucketPicker(BucketGrid grid, std::size_t channels, Emit emit);
  // The next record, no earlier than the one before. The reading given
  // last must stay as it is until the next call returns: the bucket's last
  // record is copied only when the bucket ends.
  void Add(const Reading& reading);
  // Gives the picks of the last bucket.
  void Finish();

 private:
  struct Pick {
    std::uint64_t order = 0;  // of arrival
    Reading reading;
  };
  void Keep(std::optional<Pick>& slot, const Reading& reading);
  void Flush();

  BucketGrid grid_;
  Emit emit_;
  std::int64_t bucket_ = -1;
  std::uint64_t arrived_ = 0;
  std::optional<Pick> first_;
  const Reading* latest_ = nullptr;  // the last record added
  std::uint64_t latest_order_ = 0;
  std::vector<std::optional<Pick>> lowest_;
  std::vector<std::optional<Pick>> highest_;
};

}  // namespace serve
