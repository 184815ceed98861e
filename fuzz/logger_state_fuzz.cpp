// The "DI" reply: the logger state and the walk of its sector table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "logger/logger_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto state = logger::ParseLoggerStateReply(std::span(data, size));
  if (!state) return 0;
  std::uint32_t blocks = 0;
  for (const logger::TRecordedSeries& series : logger::WalkSectorTable(state->Sectors)) {
    if (series.FirstSector >= logger::kSectorCount) std::abort();
    if (series.BlockCount != series.SizeBytes / logger::kBlockBytes) std::abort();
    blocks += series.BlockCount;
    logger::SeriesListText(series.Number, series.SizeBytes);
  }
  // No walk lists more than the whole flash twice over (a series' fill
  // counts on top of its full sectors).
  if (blocks > 2 * logger::kSectorCount * (logger::kSectorBytes / logger::kBlockBytes))
    std::abort();
  return 0;
}
