#include "serve/record_buckets.h"

#include <algorithm>

namespace serve {

std::int64_t BucketGrid::BucketOf(std::int64_t time) const {
  if (time <= first) return 0;
  if (time >= last) return count - 1;
  // Integer arithmetic, the same bucket for the same time on every machine;
  // spans of counts (2^32 s) times at most 20000 buckets fit in 64 bits.
  return (time - first) * count / (last - first + 1);
}

BucketIndexPicker::BucketIndexPicker(BucketGrid grid, std::size_t channels, Emit emit)
    : grid_(grid),
      emit_(std::move(emit)),
      lowest_(channels),
      highest_(channels),
      first_error_(channels, kNone),
      first_flag_(channels, kNone) {}

void BucketIndexPicker::Flush() {
  if (size_ == 0) return;
  picked_.clear();
  picked_.push_back(0);
  picked_.push_back(size_ - 1);
  for (std::vector<Extreme>* extremes : {&lowest_, &highest_}) {
    for (Extreme& extreme : *extremes) {
      if (extreme.index != kNone) picked_.push_back(extreme.index);
      extreme = {};
    }
  }
  for (std::vector<std::size_t>* firsts : {&first_error_, &first_flag_}) {
    for (std::size_t& first : *firsts) {
      if (first != kNone) picked_.push_back(first);
      first = kNone;
    }
  }
  std::sort(picked_.begin(), picked_.end());
  picked_.erase(std::unique(picked_.begin(), picked_.end()), picked_.end());
  size_ = 0;
  emit_(picked_);
}

BucketPicker::BucketPicker(BucketGrid grid, std::size_t channels, Emit emit)
    : emit_(std::move(emit)), picker_(grid, channels, [this](std::span<const std::size_t> picked) {
        for (const std::size_t index : picked) emit_(held_[index]);
      }) {}

void BucketPicker::Add(const Reading& reading) {
  const std::size_t index = picker_.Add(
      reading.time,
      [&reading](std::size_t c) {
        const bool has = c < reading.values.size() && reading.values[c];
        return has ? &*reading.values[c] : nullptr;
      },
      [&reading](std::size_t c) { return c < reading.errors.size() && !reading.errors[c].empty(); },
      [&reading](std::size_t c) {
        return c < reading.flags.size() && HasCheckFlag(reading.flags[c]);
      });
  // Copied over a reading of an earlier bucket: no new vectors once warm.
  if (index < held_.size())
    held_[index] = reading;
  else
    held_.push_back(reading);
}

}  // namespace serve
