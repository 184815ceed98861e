#include "collect/position_check.h"

#include "logger/flash_block.h"

namespace collect {

namespace {

// Where in its sector the series' record at `place` begins, for records of
// `record_length` words: every sector holds as many whole ones.
std::size_t WordOfPlace(std::uint64_t place, std::size_t record_length) {
  const std::size_t per_sector =
      (logger::kBlocksPerSector * logger::kBlockWords - logger::kFirstRecordWord) / record_length;
  return logger::kFirstRecordWord + static_cast<std::size_t>(place % per_sector) * record_length;
}

}  // namespace

PositionCheck::PositionCheck(const archive::Position& position, std::size_t record_length,
                             StoredRecord stored)
    : position_(position), record_length_(record_length), stored_(std::move(stored)) {
  // A position that its own count does not place in its block was not
  // written by a readout of this flash.
  if (position.records == 0) {
    state_ = State::failed;
    return;
  }
  last_word_ = WordOfPlace(position.records - 1, record_length);
  if (last_word_ / logger::kBlockWords != position.block) state_ = State::failed;
}

bool PositionCheck::Take(const WalkedRecord& walked) {
  if (state_ != State::pending) return state_ == State::passed;
  if (walked.begins.Sector != position_.sector || walked.word > last_word_) {
    // The last stored record is not where the position says.
    state_ = State::failed;
    return false;
  }
  // Records begin every record_length_ words: the distance gives its place.
  const std::uint64_t before_last = (last_word_ - walked.word) / record_length_;
  if (before_last >= position_.records ||
      stored_(position_.records - 1 - before_last) != walked.record) {
    state_ = State::failed;
  } else if (walked.word == last_word_) {
    state_ = State::passed;
  }
  return false;
}

void PositionCheck::Ended() {
  if (state_ == State::pending) state_ = State::failed;
}

}  // namespace collect
