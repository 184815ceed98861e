// The simulated logger's flash: 32 sectors of 256 blocks of 256 bytes,
// holding recorded series, written as the logger writes them (flash_ring.h).
// What no series holds is erased (0xFF). The sector table that the logger
// state reports is kept beside the image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "logger/flash_block.h"
#include "sim/flash_ring.h"

namespace sim {

struct SimSeries {
  logger::TChannelMasks masks{};
  std::vector<SimRecord> records;
  std::uint8_t first_sector = 0;
  // How the logger meets a sector end: by default a record that does not
  // fit starts the next sector; with this set the sector is filled to its
  // last word and the rest of that record is lost.
  bool cut_records_at_sector_end = false;
};

// Faults of the flash answers, for trying the readout's error paths.
struct SimFlashFaults {
  // The answer for this block (sector * 256 + block) carries a character
  // outside the hex digit rule.
  std::optional<std::uint16_t> bad_digit_block;
  // Answers this many block requests, then no more.
  std::optional<std::size_t> silent_after_blocks;
};

class SimFlash {
 public:
  SimFlash();

  // Writes `series` from its first sector on (going on from sector 31 to
  // sector 0) and marks its sectors in the table with the next tag.
  // Returns the number of sectors it took.
  int Record(const SimSeries& series);
  // Appends `record` to the newest series, as the recording logger does;
  // with none on the flash, a series of `masks` starts at the lowest free
  // sector. The record's values follow the newest series' masks.
  void Append(const SimRecord& record, const logger::TChannelMasks& masks);
  // The channel masks of the newest series; nullopt when there is none.
  std::optional<logger::TChannelMasks> NewestMasks() const;
  // Sets slot `sector` of the table, whatever the flash holds.
  void MarkSector(std::uint8_t sector, std::uint8_t tag, std::uint16_t fill);
  // Erases everything, the table included.
  void Erase();

  // The 96-byte sector table of the logger state: per sector its series
  // tag (0xFF free) and the fill of the sector, big-endian.
  std::array<std::uint8_t, 96> SectorTable() const;
  std::span<const std::uint8_t> Block(std::uint8_t sector, std::uint8_t block) const;
  std::span<std::uint8_t> Bytes() { return image_.bytes; }
  // The answer to a block request: 512 hex characters, the faults applied
  // ("" for none).
  std::string Answer(std::uint8_t sector, std::uint8_t block);

  SimFlashFaults faults;
  std::size_t blocks_answered = 0;

 private:
  std::uint8_t NextTag();
  FlashImage image_;
  std::uint8_t next_tag_ = 0;
};

// A series with all five quantities on the main panel (4 moisture,
// 4 temperature, 2 conductivity, 2 auxiliary temperature and 1 auxiliary
// pressure channels) that spans two sectors. Its values are those of the
// demo field site (field_site.h); its times, 10 minutes apart from `start`
// (by default 2006-03-18 12:00:00), cross the start of summer time.
SimSeries FiveQuantitySeries(std::uint8_t first_sector, std::size_t record_count = 3000,
                             std::uint32_t start = 195998400);

}  // namespace sim
