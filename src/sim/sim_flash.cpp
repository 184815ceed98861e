#include "sim/sim_flash.h"

#include <algorithm>
#include <stdexcept>

#include "link/hex_codec.h"
#include "sim/sim_device.h"

namespace sim {
namespace {

constexpr std::size_t kHeaderBytes = 2 * logger::kFirstRecordWord;
constexpr std::size_t kFlashBytes = std::size_t{logger::kSectorCount} * logger::kSectorBytes;

std::vector<std::uint16_t> RecordWords(const SimRecord& record, std::size_t value_count) {
  if (record.values.size() != value_count)
    throw std::invalid_argument("a record's values do not match its channel masks");
  std::vector<std::uint16_t> words{static_cast<std::uint16_t>(record.time >> 16),
                                   static_cast<std::uint16_t>(record.time & 0xFFFF)};
  words.insert(words.end(), record.values.begin(), record.values.end());
  return words;
}

}  // namespace

SimFlash::SimFlash() : image_(kFlashBytes, 0xFF) { table_.fill(0xFF); }

void SimFlash::Erase() {
  std::fill(image_.begin(), image_.end(), 0xFF);
  table_.fill(0xFF);
  next_tag_ = 0;
}

void SimFlash::MarkSector(std::uint8_t sector, std::uint8_t tag, std::uint16_t fill) {
  const std::size_t slot = 3 * (sector % logger::kSectorCount);
  table_[slot] = tag;
  table_[slot + 1] = static_cast<std::uint8_t>(fill >> 8);
  table_[slot + 2] = static_cast<std::uint8_t>(fill & 0xFF);
}

int SimFlash::Record(const SimSeries& series) {
  const std::uint8_t tag = next_tag_++;
  const auto header = logger::TFlashSectorHeader::FromMasks(series.masks);
  const std::size_t value_count = header.RecordLength - 2u;
  std::uint8_t sector = series.first_sector;
  int sectors = 0;
  std::size_t offset = 0;  // within the current sector
  auto start_sector = [&] {
    if (sectors > 0) sector = static_cast<std::uint8_t>((sector + 1) % logger::kSectorCount);
    ++sectors;
    std::uint8_t* base = &image_[std::size_t{sector} * logger::kSectorBytes];
    base[0] = tag;
    std::copy(series.masks.begin(), series.masks.end(), base + 1);
    offset = kHeaderBytes;
  };
  auto close_sector = [&] {
    MarkSector(sector, tag, static_cast<std::uint16_t>(std::min<std::size_t>(offset, 0xFFFF)));
  };
  start_sector();
  for (const SimRecord& record : series.records) {
    const std::vector<std::uint16_t> words = RecordWords(record, value_count);
    const std::size_t room = (logger::kSectorBytes - offset) / 2;
    if (words.size() > room && !(series.cut_records_at_sector_end && room > 0)) {
      close_sector();
      start_sector();
    }
    const std::size_t count = std::min(words.size(), (logger::kSectorBytes - offset) / 2);
    std::uint8_t* base = &image_[std::size_t{sector} * logger::kSectorBytes];
    for (std::size_t i = 0; i < count; ++i) {
      base[offset++] = static_cast<std::uint8_t>(words[i] >> 8);
      base[offset++] = static_cast<std::uint8_t>(words[i] & 0xFF);
    }
  }
  close_sector();
  return sectors;
}

std::array<std::uint8_t, 96> SimFlash::SectorTable() const { return table_; }

std::span<const std::uint8_t> SimFlash::Block(std::uint8_t sector, std::uint8_t block) const {
  const std::size_t at = (std::size_t{sector} % logger::kSectorCount) * logger::kSectorBytes +
                         std::size_t{block} * logger::kBlockBytes;
  return std::span(image_).subspan(at, logger::kBlockBytes);
}

std::string SimFlash::Answer(std::uint8_t sector, std::uint8_t block) {
  if (faults.silent_after_blocks && blocks_answered >= *faults.silent_after_blocks) return {};
  ++blocks_answered;
  std::string text = devlink::EncodeHex(Block(sector, block));
  if (faults.bad_digit_block == (sector << 8 | block)) text[0] = 'x';
  return text;
}

void RegisterFlashCommands(SimDevice& device) {
  device.handlers["RR"] = [](SimDevice& d, const SimFrame& frame, SimResponder& out) {
    // The lone frame that opens a readout carries no block number.
    if (frame.payload.size() != 4) return;
    const auto address = devlink::DecodeHex(frame.payload);
    if (!address) return;
    d.Reply(out, frame, d.flash.Answer((*address)[0], (*address)[1]));
  };
}

SimSeries FiveQuantitySeries(std::uint8_t first_sector, std::size_t record_count,
                             std::uint32_t start) {
  SimSeries series;
  series.masks = {0x0F, 0x0F, 0x03, 0x03, 0x01, 0, 0, 0, 0};
  series.first_sector = first_sector;
  // A small linear congruential generator: the same values on every run.
  std::uint32_t state = 12345;
  auto next = [&](std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  auto word = [&](std::uint32_t low, std::uint32_t high) {
    return static_cast<std::uint16_t>(low + next(high - low + 1));
  };
  for (std::size_t i = 0; i < record_count; ++i) {
    SimRecord record;
    record.time = start + static_cast<std::uint32_t>(600 * i);
    for (int c = 0; c < 4; ++c)  // moisture; now and then an error code
      record.values.push_back(next(20) == 0 ? word(20000, 20012) : word(0, 19999));
    for (int c = 0; c < 4; ++c) record.values.push_back(word(1690, 3810));  // temperature
    for (int c = 0; c < 2; ++c) record.values.push_back(word(0, 65534));    // conductivity
    for (int c = 0; c < 2; ++c) record.values.push_back(word(1690, 3810));  // auxiliary temperature
    record.values.push_back(word(0, 21010));                                // auxiliary pressure
    series.records.push_back(std::move(record));
  }
  return series;
}

}  // namespace sim
