#include "collect/walked_records.h"

#include <utility>

namespace collect {

void WalkedRecords::BlockStarts(logger::TBlockAddress at) {
  if (!started_ && at == start_) {
    started_ = true;
    sector_ = at.Sector;
    // From a later block the walk begins with the first record that begins
    // in it; the sector's header has come by then.
    const std::size_t length =
        logger::TFlashSectorHeader::FromMasks(masks_.value_or(logger::TChannelMasks{}))
            .RecordLength;
    next_word_ = at.Block == 0
                     ? logger::kFirstRecordWord
                     : at.Block * logger::kBlockWords + logger::FirstRecordWord(length, at.Block);
  } else if (started_ && at.Block == 0) {
    sector_ = at.Sector;
    next_word_ = logger::kFirstRecordWord;
  }
}

std::vector<WalkedRecord> WalkedRecords::Take() { return std::exchange(whole_, {}); }

void WalkedRecords::FirstHeader(const logger::TChannelMasks& masks) {
  masks_ = masks;
  channels_ = logger::TFlashSectorHeader::FromMasks(masks).RecordLength - 2u;
}

void WalkedRecords::TimeField(std::uint32_t seconds_since_2000) {
  const auto block = static_cast<std::uint8_t>(next_word_ / logger::kBlockWords);
  current_ = WalkedRecord{{seconds_since_2000, {}}, {sector_, block}, next_word_};
  current_sector_ = sector_;
}

void WalkedRecords::ValueField(int, std::uint16_t word) {
  if (current_) current_->record.words.push_back(word);
}

void WalkedRecords::EndRow() {
  if (!current_) return;
  // A record cut at its sector's end is ended as the next sector starts;
  // that sector's records begin afresh at word 5.
  if (current_sector_ == sector_) next_word_ += 2 + current_->record.words.size();
  if (current_->record.words.size() == channels_) whole_.push_back(std::move(*current_));
  current_.reset();
}

}  // namespace collect
