// A recorded series found in the logger's sector table.
#pragma once

#include <cstdint>
#include <string>

namespace logger {

struct TRecordedSeries {
  int Number = 0;                // 0 for the newest series
  std::uint8_t FirstSector = 0;  // where its oldest data lies
  std::uint32_t SizeBytes = 0;
  std::uint32_t BlockCount = 0;  // SizeBytes div 256
  std::string ListText;          // "%d_%2.2f% "
  friend bool operator==(const TRecordedSeries&, const TRecordedSeries&) = default;
};

}  // namespace logger
