// What a readout that stops at block k of a series must leave in its file:
// the head line and the rows of the records that lie whole in the blocks
// before k, counted from the flash layout alone (each sector's records
// start after its 5 header words; a record that does not fit a sector
// starts the next one).
#pragma once

#include <algorithm>
#include <cstddef>

#include "logger/flash_block.h"
#include "sim/sim_flash.h"

namespace testing_support {

// The records of `series` whole within its first `blocks` blocks.
inline std::size_t RecordsBeforeBlock(const sim::SimSeries& series, std::size_t blocks) {
  const std::size_t length = logger::TFlashSectorHeader::FromMasks(series.masks).RecordLength;
  const std::size_t words = logger::kBlockWords;
  const std::size_t per_sector =
      (logger::kBlocksPerSector * words - logger::kFirstRecordWord) / length;
  const std::size_t full_sectors = blocks / logger::kBlocksPerSector;
  const std::size_t rest_words = blocks % logger::kBlocksPerSector * words;
  const std::size_t in_last =
      rest_words > logger::kFirstRecordWord ? (rest_words - logger::kFirstRecordWord) / length : 0;
  return std::min(series.records.size(), full_sectors * per_sector + in_last);
}

// `series` cut to its records before block `blocks`.
inline sim::SimSeries SeriesBeforeBlock(const sim::SimSeries& series, std::size_t blocks) {
  sim::SimSeries cut = series;
  cut.records.resize(RecordsBeforeBlock(series, blocks));
  return cut;
}

}  // namespace testing_support
