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

BucketPicker::BucketPicker(BucketGrid grid, std::size_t channels, Emit emit)
    : grid_(grid), emit_(std::move(emit)), lowest_(channels), highest_(channels) {}

void BucketPicker::Keep(std::optional<Pick>& slot, const Reading& reading) {
  if (!slot) slot.emplace();
  slot->order = arrived_;
  slot->reading = reading;
}

void BucketPicker::Add(const Reading& reading) {
  const std::int64_t bucket = grid_.BucketOf(reading.time);
  if (bucket != bucket_) {
    Flush();
    bucket_ = bucket;
  }
  ++arrived_;
  if (!first_) Keep(first_, reading);
  latest_ = &reading;
  latest_order_ = arrived_;
  for (std::size_t c = 0; c < lowest_.size() && c < reading.values.size(); ++c) {
    const std::optional<double>& value = reading.values[c];
    if (!value) continue;
    // The first record of the extreme value keeps it: ties go to the earlier.
    if (!lowest_[c] || *value < *lowest_[c]->reading.values[c]) Keep(lowest_[c], reading);
    if (!highest_[c] || *value > *highest_[c]->reading.values[c]) Keep(highest_[c], reading);
  }
}

void BucketPicker::Finish() { Flush(); }

void BucketPicker::Flush() {
  std::vector<const Pick*> picks;
  const auto take = [&picks](const std::optional<Pick>& slot) {
    if (slot) picks.push_back(&*slot);
  };
  take(first_);
  std::optional<Pick> last;
  if (latest_ != nullptr) last = Pick{latest_order_, *latest_};
  take(last);
  for (auto& slot : lowest_) take(slot);
  for (auto& slot : highest_) take(slot);
  std::sort(picks.begin(), picks.end(),
            [](const Pick* a, const Pick* b) { return a->order < b->order; });
  std::uint64_t emitted = 0;
  for (const Pick* pick : picks) {
    if (pick->order == emitted) continue;  // the same record picked twice
    emitted = pick->order;
    emit_(pick->reading);
  }
  first_.reset();
  latest_ = nullptr;
  for (auto& slot : lowest_) slot.reset();
  for (auto& slot : highest_) slot.reset();
}

}  // namespace serve
