/*
 * Keeps a flash image with its sector table, fills it with series and serves it block by block as
 * hex text. Record writes a whole series at a chosen sector, while Append continues the newest one
 * or starts one if there is none. Both take a write point in the image and add records as words
 * under that series' masks. The "RR" handler reads the same image through Answer, where the flash
 * faults are applied.
 */
#include "sim/sim_flash.h"

#include "link/hex_codec.h"
#include "sim/field_site.h"
#include "sim/sim_device.h"

namespace sim {

SimFlash::SimFlash() = default;

// The faults and the count of answered blocks stay as they are; only the image and the tags start
// over.
void SimFlash::Erase() {
  image_ = FlashImage{};
  next_tag_ = 0;
}

void SimFlash::MarkSector(std::uint8_t sector, std::uint8_t tag, std::uint16_t fill) {
  sim::MarkSector(image_.table, sector, tag, fill);
}

std::uint8_t SimFlash::NextTag() {
  // The current value is handed out and the next one prepared, so tags run from 0 to 0xFE and then
  // start at 0 again.
  const std::uint8_t tag = next_tag_;
  // 0xFF marks a free sector, never a series.
  next_tag_ =
      static_cast<std::uint8_t>(next_tag_ + 1 == logger::kFreeSectorTag ? 0 : next_tag_ + 1);
  return tag;
}

int SimFlash::Record(const SimSeries& series) {
  WritePoint at = StartSeries(image_, series.first_sector, NextTag(), series.masks,
                              series.cut_records_at_sector_end);
  int sectors = 1;
  // A true result from AppendRecord counts as one more sector, on top of the one that StartSeries
  // opened.
  for (const SimRecord& record : series.records)
    sectors += AppendRecord(image_, at, RecordWords(record, series.masks)) ? 1 : 0;
  return sectors;
}

void SimFlash::Append(const SimRecord& record, const logger::TChannelMasks& masks) {
  std::optional<WritePoint> at = NewestWritePoint(image_);
  // With neither a series nor a free sector, the new series starts at sector 0.
  if (!at) at = StartSeries(image_, FirstFreeSector(image_.table).value_or(0), NextTag(), masks);
  AppendRecord(image_, *at, RecordWords(record, at->masks));
}

std::optional<logger::TChannelMasks> SimFlash::NewestMasks() const {
  if (const auto at = NewestWritePoint(image_)) return at->masks;
  return std::nullopt;
}

std::array<std::uint8_t, 96> SimFlash::SectorTable() const { return image_.table; }

std::span<const std::uint8_t> SimFlash::Block(std::uint8_t sector, std::uint8_t block) const {
  // Sector numbers wrap at 32: sector 33, block 2 reads sector 1, at byte 65536 + 512 = 66048.
  const std::size_t at = (std::size_t{sector} % logger::kSectorCount) * logger::kSectorBytes +
                         std::size_t{block} * logger::kBlockBytes;
  return std::span(image_.bytes).subspan(at, logger::kBlockBytes);
}

std::string SimFlash::Answer(std::uint8_t sector, std::uint8_t block) {
  // With a limit of 2 the third request gets an empty text, for which Reply sends nothing. Refused
  // requests are not counted.
  if (faults.silent_after_blocks && blocks_answered >= *faults.silent_after_blocks) return {};
  ++blocks_answered;
  std::string text = devlink::EncodeHex(Block(sector, block));
  // Compares the sector as requested, before any wrap: sector 3, block 5 matches 3 * 256 + 5 =
  // 773.
  if (faults.bad_digit_block == (sector << 8 | block)) text[0] = 'x';
  return text;
}

void RegisterFlashCommands(SimDevice& device) {
  device.handlers["RR"] = [](SimDevice& d, const SimFrame& frame, SimResponder& out) {
    // The lone frame that opens a readout carries no block number.
    if (frame.payload.size() != 4) return;
    // Four hex digits make two bytes, sector then block: "0305" asks for block 5 of sector 3.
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
  const FieldSite site;
  for (std::size_t i = 0; i < record_count; ++i) {
    const auto time = start + static_cast<std::uint32_t>(600 * i);
    series.records.push_back({time, site.Values(series.masks, time)});
  }
  return series;
}

}  // namespace sim
