#include "logger/flash_block.h"

#include <algorithm>
#include <bit>

#include "link/hex_codec.h"

namespace logger {

TFlashBlock DecodeFlashBlock(std::span<const std::uint8_t> text) {
  TFlashBlock block;
  const std::size_t pairs = std::min(text.size(), kBlockChars) / 2;
  for (std::size_t i = 0; i < pairs; ++i) {
    const auto high = devlink::HexDigit(text[2 * i]);
    const auto low = devlink::HexDigit(text[2 * i + 1]);
    if (!high || !low) block.Error = true;
    block.Bytes[i] = static_cast<std::uint8_t>(16 * high.value_or(0) + low.value_or(0));
  }
  return block;
}

TFlashSectorHeader TFlashSectorHeader::FromMasks(const TChannelMasks& masks) {
  TFlashSectorHeader header;
  header.Masks = masks;
  unsigned length = 2;
  for (std::size_t q = 0; q < kQuantityCount; ++q) {
    header.ChannelCounts[q] = static_cast<std::uint8_t>(std::popcount(masks[q]));
    length += header.ChannelCounts[q];
  }
  header.RecordLength = static_cast<std::uint8_t>(length);
  return header;
}

TFlashSectorHeader TFlashSectorHeader::FromBlock(const TFlashBlock& block) {
  TChannelMasks masks{};
  std::copy_n(block.Bytes.begin() + 1, kQuantityCount, masks.begin());
  return FromMasks(masks);
}

std::size_t PhaseAtBlock(std::size_t record_length, std::size_t block) {
  return (block * kBlockWords - kFirstRecordWord) % record_length;
}

std::size_t FirstRecordWord(std::size_t record_length, std::size_t block) {
  if (block == 0) return kFirstRecordWord;
  return (record_length - PhaseAtBlock(record_length, block)) % record_length;
}

void TRecordWalker::BeginRecord() {
  phase_ = 0;
  quantity_cursor_ = 0;
  channel_counter_ = 0;
}

void TRecordWalker::StartSector(const TFlashSectorHeader& header, TRecordSink& sink) {
  // From phase 2 on the record's time field has been written.
  if (phase_ >= 2) sink.EndRow();
  channel_counts_ = header.ChannelCounts;
  record_length_ = header.RecordLength;
  BeginRecord();
}

void TRecordWalker::Walk(const TFlashBlock& block, std::size_t first_word, TRecordSink& sink) {
  for (std::size_t i = first_word; i < kBlockWords; ++i) {
    const std::uint16_t w = block.Word(i);
    if (phase_ >= 2) {
      while (channel_counts_[quantity_cursor_] == 0 && quantity_cursor_ < kQuantityCount - 1)
        ++quantity_cursor_;
      sink.ValueField(quantity_cursor_ + 1, w);
      if (++channel_counter_ == channel_counts_[quantity_cursor_]) {
        channel_counter_ = 0;
        ++quantity_cursor_;
      }
    } else if (phase_ == 0) {
      time_high_ = w;
    } else {
      // End of the sector's data: the phase stays 1, so the rest of the
      // sector's blocks write nothing.
      if (time_high_ == kErasedWord) return;
      sink.TimeField(static_cast<std::uint32_t>(time_high_) << 16 | w);
    }
    if (++phase_ == record_length_) {
      sink.EndRow();
      BeginRecord();
    }
  }
}

void TRecordWalker::WalkBlock(
    const TFlashBlock& block, std::size_t block_in_sector, TRecordSink& sink,
    const std::function<void(const TFlashSectorHeader&)>& sector_started) {
  if (block_in_sector != 0) {
    Walk(block, 0, sink);
    return;
  }
  const TFlashSectorHeader header = TFlashSectorHeader::FromBlock(block);
  StartSector(header, sink);
  sector_started(header);
  Walk(block, kFirstRecordWord, sink);
}

void TRecordWalker::WalkFromBlock(const TFlashSectorHeader& header, const TFlashBlock& block,
                                  std::size_t block_in_sector, TRecordSink& sink) {
  StartSector(header, sink);
  Walk(block, FirstRecordWord(header.RecordLength, block_in_sector), sink);
}

}  // namespace logger
