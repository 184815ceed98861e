#include "formats/record_flags.h"

namespace formats {

std::span<const QualityFlags> RecordFlags::Take(const StreamRecord& record) {
  // Every record whose time is not after every earlier one's is flagged:
  // all those the set-back clock gave again, not the first alone.
  std::optional<std::int64_t>& latest = latest_[record.logger];
  const bool increasing = !latest || record.utc > *latest;
  if (increasing) latest = record.utc;
  flags_.assign(record.cells.size(), increasing ? 0 : kTimeNotIncreasingFlag);
  return flags_;
}

}  // namespace formats
