#include "formats/merged_stream.h"

#include <algorithm>

namespace formats {

MergedStream::MergedStream(std::vector<std::unique_ptr<RecordStream>> streams)
    : streams_(std::move(streams)) {
  for (const auto& stream : streams_)
    if (const StreamRecord* first = stream->Next()) heap_.push_back({stream.get(), first, 0});
  // Ties go by the first records' times, then by the streams' order.
  std::stable_sort(heap_.begin(), heap_.end(),
                   [](const Head& a, const Head& b) { return a.record->utc < b.record->utc; });
  for (std::size_t i = 0; i < heap_.size(); ++i) heap_[i].rank = i;
  // A sorted array is a heap already.
}

bool MergedStream::Before(const Head& a, const Head& b) const {
  if (a.record->utc != b.record->utc) return a.record->utc < b.record->utc;
  return a.rank < b.rank;
}

void MergedStream::Restore(std::size_t at) {
  for (;;) {
    const std::size_t left = 2 * at + 1;
    const std::size_t right = left + 1;
    std::size_t least = at;
    if (left < heap_.size() && Before(heap_[left], heap_[least])) least = left;
    if (right < heap_.size() && Before(heap_[right], heap_[least])) least = right;
    if (least == at) return;
    std::swap(heap_[at], heap_[least]);
    at = least;
  }
}

const StreamRecord* MergedStream::Next() {
  // The record given last stays valid until now: only here does its stream
  // move on.
  if (last_ != nullptr) {
    if (const StreamRecord* next = last_->Next()) {
      heap_.front().record = next;
    } else {
      heap_.front() = heap_.back();
      heap_.pop_back();
    }
    if (!heap_.empty()) Restore(0);
    last_ = nullptr;
  }
  if (heap_.empty()) return nullptr;
  last_ = heap_.front().stream;
  return heap_.front().record;
}

}  // namespace formats
