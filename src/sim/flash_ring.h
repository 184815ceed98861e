// The logger's flash as the logger writes it: a ring of 32 sectors of 256
// blocks of 256 bytes, and the sector table beside it. A series starts a
// sector with its header (byte 0 the series' tag, bytes 1 to 9 the channel
// masks); its records of 16-bit big-endian words follow from byte 10 and run
// on across blocks. A record that does not fit the rest of a sector starts
// the next one with its header. The sector after the newest is kept erased
// and free, so the table always shows where the newest data ends; once the
// ring has wrapped, starting a sector erases the oldest series' first
// sector, and its entry goes from the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "logger/flash_block.h"
#include "logger/logger_state.h"

namespace sim {

inline constexpr std::size_t kFlashBytes = std::size_t{logger::kSectorCount} * logger::kSectorBytes;
inline constexpr std::size_t kSectorHeaderBytes = 2 * logger::kFirstRecordWord;

struct SimRecord {
  std::uint32_t time = 0;             // seconds since 2000, the logger's standard time
  std::vector<std::uint16_t> values;  // one per set bit of the masks, quantity 1 first
  friend bool operator==(const SimRecord&, const SimRecord&) = default;
};

// The flash image and its table; erased and free when made.
struct FlashImage {
  FlashImage();
  std::vector<std::uint8_t> bytes;
  logger::SectorTable table{};
};

// Where the series being written goes on.
struct WritePoint {
  std::uint8_t tag = 0;
  logger::TChannelMasks masks{};
  std::uint8_t sector = 0;
  std::size_t used = 0;  // bytes of the sector in use, its header included
  // How a sector end is met: a record that does not fit starts the next
  // sector, unless this is set; then the sector is filled to its last word
  // and the rest of that record is lost.
  bool cut_records_at_sector_end = false;
};

// Sets slot `sector` of the table.
void MarkSector(logger::SectorTable& table, std::uint8_t sector, std::uint8_t tag,
                std::uint16_t fill);

// The words of a record: time high, time low, its values. Throws
// std::invalid_argument when the values do not match the masks.
std::vector<std::uint16_t> RecordWords(const SimRecord& record, const logger::TChannelMasks& masks);

// Starts a series in `sector` (erasing what it held) and gives its write
// point.
WritePoint StartSeries(FlashImage& flash, std::uint8_t sector, std::uint8_t tag,
                       const logger::TChannelMasks& masks, bool cut_records_at_sector_end = false);

// Appends one record's words at `at` and moves `at` on. Returns true when
// the record started a new sector.
bool AppendRecord(FlashImage& flash, WritePoint& at, std::span<const std::uint16_t> words);

// Where the newest series goes on, read from the table and the sector
// headers: the sector just below the lowest free slot, its fill, its
// header's masks. nullopt when that sector is free (nothing recorded).
std::optional<WritePoint> NewestWritePoint(const FlashImage& flash);

// The lowest free slot; nullopt when every slot is used.
std::optional<std::uint8_t> FirstFreeSector(const logger::SectorTable& table);

}  // namespace sim
