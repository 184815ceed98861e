/*
 * Lays records out as the bytes of the sector ring and keeps the sector table in step with them.
 * StartSeries opens a sector and gives a WritePoint; RecordWords turns a record into words, and
 * AppendRecord writes them at that point and moves it on, passing to the next sector through
 * StartSector when needed. Both the bytes and the table entry are renewed on every append, so
 * NewestWritePoint can rebuild a point from the image alone.
 */
#include "sim/flash_ring.h"

#include <algorithm>
#include <stdexcept>

namespace sim {
namespace {

// A full sector has this fill too, so the tag must be looked at first to tell free from full.
constexpr std::uint16_t kFreeFill = 0xFFFF;

std::uint8_t NextSector(std::uint8_t sector) {
  return static_cast<std::uint8_t>((sector + 1) % logger::kSectorCount);
}

std::span<std::uint8_t> SectorBytes(FlashImage& flash, std::uint8_t sector) {
  return std::span(flash.bytes)
      .subspan(std::size_t{sector} * logger::kSectorBytes, logger::kSectorBytes);
}

void EraseSector(FlashImage& flash, std::uint8_t sector) {
  const auto bytes = SectorBytes(flash, sector);
  std::fill(bytes.begin(), bytes.end(), 0xFF);
  MarkSector(flash.table, sector, logger::kFreeSectorTag, kFreeFill);
}

// The table's fill has 16 bits: a sector filled to its last byte reads
// 0xFFFF (a fill is always even, so this cannot mean 65535 bytes).
std::uint16_t FillOf(std::size_t used) {
  // Without the cap, 65536 would be cast to 0 and the full sector would look empty.
  return static_cast<std::uint16_t>(std::min<std::size_t>(used, 0xFFFF));
}

// Takes tag and masks from `at` and sets its sector and fill anew. The erase comes first because
// it also marks the slot free.
void StartSector(FlashImage& flash, WritePoint& at, std::uint8_t sector) {
  EraseSector(flash, sector);
  const auto bytes = SectorBytes(flash, sector);
  bytes[0] = at.tag;
  std::copy(at.masks.begin(), at.masks.end(), bytes.begin() + 1);
  at.sector = sector;
  at.used = kSectorHeaderBytes;
  MarkSector(flash.table, sector, at.tag, FillOf(at.used));
  // The logger erases ahead: the sector after the newest is free, also when
  // that ends the oldest series' first sector.
  EraseSector(flash, NextSector(sector));
}

}  // namespace

FlashImage::FlashImage() : bytes(kFlashBytes, 0xFF) { table.fill(0xFF); }

void MarkSector(logger::SectorTable& table, std::uint8_t sector, std::uint8_t tag,
                std::uint16_t fill) {
  // Three bytes a slot: sector 5 has its tag in byte 15 and its fill, high byte first, in 16 and
  // 17.
  const std::size_t slot = 3 * (sector % logger::kSectorCount);
  table[slot] = tag;
  table[slot + 1] = static_cast<std::uint8_t>(fill >> 8);
  table[slot + 2] = static_cast<std::uint8_t>(fill & 0xFF);
}

std::vector<std::uint16_t> RecordWords(const SimRecord& record,
                                       const logger::TChannelMasks& masks) {
  const std::size_t value_count = logger::TFlashSectorHeader::FromMasks(masks).RecordLength - 2u;
  // The words carry no length of their own, so a record of another length would shift the reading
  // of those after it.
  if (record.values.size() != value_count)
    throw std::invalid_argument("a record's values do not match its channel masks");
  std::vector<std::uint16_t> words{static_cast<std::uint16_t>(record.time >> 16),
                                   static_cast<std::uint16_t>(record.time & 0xFFFF)};
  words.insert(words.end(), record.values.begin(), record.values.end());
  return words;
}

WritePoint StartSeries(FlashImage& flash, std::uint8_t sector, std::uint8_t tag,
                       const logger::TChannelMasks& masks, bool cut_records_at_sector_end) {
  WritePoint at{tag, masks, 0, 0, cut_records_at_sector_end};
  StartSector(flash, at, static_cast<std::uint8_t>(sector % logger::kSectorCount));
  return at;
}

bool AppendRecord(FlashImage& flash, WritePoint& at, std::span<const std::uint16_t> words) {
  // Counted in words and taken afresh at each call, as StartSector changes `at.used`.
  auto room = [&] { return (logger::kSectorBytes - at.used) / 2; };
  // With 65530 bytes used, 3 words fit. A record of 4 starts the next sector, or with the cut set
  // leaves its last word out; the record after that finds no room and starts the sector.
  const bool starts_sector = words.size() > room() && !(at.cut_records_at_sector_end && room() > 0);
  if (starts_sector) StartSector(flash, at, NextSector(at.sector));
  const std::size_t count = std::min(words.size(), room());
  const auto bytes = SectorBytes(flash, at.sector);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[at.used++] = static_cast<std::uint8_t>(words[i] >> 8);
    bytes[at.used++] = static_cast<std::uint8_t>(words[i] & 0xFF);
  }
  MarkSector(flash.table, at.sector, at.tag, FillOf(at.used));
  return starts_sector;
}

std::optional<std::uint8_t> FirstFreeSector(const logger::SectorTable& table) {
  for (std::uint8_t s = 0; s < logger::kSectorCount; ++s)
    if (table[3 * s] == logger::kFreeSectorTag) return s;
  return std::nullopt;
}

std::optional<WritePoint> NewestWritePoint(const FlashImage& flash) {
  // A table without a free slot reads as if one followed slot 31.
  const std::uint8_t free = FirstFreeSector(flash.table).value_or(0);
  // Adding the sector count first keeps the sum from going below zero: free slot 7 gives 6, free
  // slot 0 gives 31.
  const auto newest =
      static_cast<std::uint8_t>((free + logger::kSectorCount - 1) % logger::kSectorCount);
  const std::size_t slot = 3 * std::size_t{newest};
  if (flash.table[slot] == logger::kFreeSectorTag) return std::nullopt;
  WritePoint at;
  at.tag = flash.table[slot];
  at.sector = newest;
  const std::size_t fill = flash.table[slot + 1] << 8 | flash.table[slot + 2];
  // A full sector leaves no room, so the next append starts a new one. A fill below the header's
  // size is raised, or the next record would overwrite the header.
  at.used = fill == kFreeFill ? logger::kSectorBytes : std::max(fill, kSectorHeaderBytes);
  const std::size_t header = std::size_t{newest} * logger::kSectorBytes;
  std::copy_n(flash.bytes.begin() + static_cast<std::ptrdiff_t>(header) + 1, at.masks.size(),
              at.masks.begin());
  // The flash does not hold the cut setting, so it comes back as false.
  return at;
}

}  // namespace sim
