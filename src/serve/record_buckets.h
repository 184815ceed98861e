// The thinning of a span's records for a chart: the span cut into N equal
// time buckets, and of each bucket only the records that are its first, its
// last, the minimum or maximum of any channel, or the first with an error
// code or the first with a quality flag in any channel. So no peak is lost,
// every bucket where the logger wrote a code or a check flagged a value
// shows one, and a bucket gives at most 2 + 4 * channels records. The
// records arrive in time order and leave in it; a bucket is held only until
// the next one begins.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quality/quality_flag.h"

namespace serve {

// A record as the page shows it: UTC time, each channel's value (none
// where the logger wrote an error code), that code ("" where none) and the
// value's quality flags (none given: all 0).
struct Reading {
  std::int64_t time = 0;
  std::vector<std::optional<double>> values;
  std::vector<std::string> errors;
  std::vector<quality::Flags> flags{};
  bool operator==(const Reading&) const = default;
};

// Whether a value's flags hold one besides `error_code`, whose records the
// pick of the first error code keeps already.
constexpr bool HasCheckFlag(quality::Flags flags) {
  return (flags & ~quality::BitOf(quality::Flag::error_code)) != 0;
}

// `count` equal buckets over the times `first` to `last`, both inclusive.
struct BucketGrid {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t count = 1;
  // 0 to count - 1; times outside the span go to the nearest bucket.
  std::int64_t BucketOf(std::int64_t time) const;
};

// The picks over records of any form, each known by its index in its
// bucket (0, 1, ... as they arrive): the one who adds them holds them until
// their bucket ends, and is given the indexes picked then.
class BucketIndexPicker {
 public:
  // The indexes picked of the bucket that ended, ascending, each once.
  using Emit = std::function<void(std::span<const std::size_t> picked)>;
  BucketIndexPicker(BucketGrid grid, std::size_t channels, Emit emit);

  // The next record, no earlier than the one before: `value_of(c)` gives
  // a pointer to the value of channel c, null where it has none; valid
  // during the call; `has_error(c)` whether channel c holds an error code,
  // `has_flag(c)` whether its value has a quality flag besides
  // error_code (HasCheckFlag). Gives its index in
  // its bucket.
  template <class ValueOf, class HasError, class HasFlag>
  std::size_t Add(std::int64_t time, const ValueOf& value_of, const HasError& has_error,
                  const HasFlag& has_flag) {
    const std::int64_t bucket = grid_.BucketOf(time);
    if (bucket != bucket_) {
      Flush();
      bucket_ = bucket;
    }
    const std::size_t index = size_++;
    for (std::size_t c = 0; c < lowest_.size(); ++c) {
      if (first_error_[c] == kNone && has_error(c)) first_error_[c] = index;
      if (first_flag_[c] == kNone && has_flag(c)) first_flag_[c] = index;
      const double* value = value_of(c);
      if (value == nullptr) continue;
      // The first record of the extreme value keeps it: ties go to the earlier.
      Extreme& low = lowest_[c];
      if (low.index == kNone || *value < low.value) low = {index, *value};
      Extreme& high = highest_[c];
      if (high.index == kNone || *value > high.value) high = {index, *value};
    }
    return index;
  }
  // Gives the picks of the last bucket.
  void Finish() { Flush(); }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Extreme {
    std::size_t index = kNone;
    double value = 0;
  };
  void Flush();

  BucketGrid grid_;
  Emit emit_;
  std::int64_t bucket_ = -1;
  std::size_t size_ = 0;  // records of the bucket so far
  std::vector<Extreme> lowest_;
  std::vector<Extreme> highest_;
  std::vector<std::size_t> first_error_;  // of each channel, kNone while it has none
  std::vector<std::size_t> first_flag_;   // likewise
  std::vector<std::size_t> picked_;
};

// The picks over whole readings, which it holds while their bucket lasts.
class BucketPicker {
 public:
  using Emit = std::function<void(const Reading&)>;
  BucketPicker(BucketGrid grid, std::size_t channels, Emit emit);
  void Add(const Reading& reading);
  // Gives the picks of the last bucket.
  void Finish() { picker_.Finish(); }

 private:
  Emit emit_;
  std::vector<Reading> held_;  // of the bucket, reused from one to the next
  BucketIndexPicker picker_;
};

}  // namespace serve
