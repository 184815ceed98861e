// The quality flags of each channel value of a record stream, a bit per
// check, computed from the records as they come (the stored records are
// never changed). This is the one place the exports take them from: the
// netCDF flag variable and the means, which leave flagged values out. Today
// one check flags: time_not_increasing, a record whose time is not after
// that of every earlier record of its logger (its clock was set back).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/record_stream.h"

namespace formats {

// A channel value's flags: a bit per check; 0 where none flagged it.
using QualityFlags = std::uint32_t;
inline constexpr QualityFlags kTimeNotIncreasingFlag = 1u << 0;

class RecordFlags {
 public:
  explicit RecordFlags(std::size_t loggers) : latest_(loggers) {}
  // The flags of each channel of `record`, the stream's next record; valid
  // until the next call.
  std::span<const QualityFlags> Take(const StreamRecord& record);

 private:
  std::vector<std::optional<std::int64_t>> latest_;  // per logger: its latest time so far
  std::vector<QualityFlags> flags_;
};

}  // namespace formats
