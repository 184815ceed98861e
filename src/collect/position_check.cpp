#include "collect/position_check.h"

namespace collect {

bool PositionCheck::Take(const WalkedRecord& walked) {
  if (state_ != State::pending) return state_ == State::passed;
  const bool in_block =
      walked.begins.Sector == position_.sector && walked.begins.Block == position_.block;
  if (!in_block) {
    state_ = State::failed;
    return false;
  }
  in_block_.push_back(walked.record);
  // A clock set back may give the block two records of the last one's time:
  // the one whose place and every earlier one's match is it.
  if (walked.record.time == position_.last_time && EndsAtPosition()) state_ = State::passed;
  return false;
}

bool PositionCheck::EndsAtPosition() const {
  if (in_block_.size() > position_.records) return false;
  std::uint64_t place = position_.records - in_block_.size();
  for (const archive::Record& record : in_block_) {
    if (stored_(place++) != record) return false;
  }
  return true;
}

void PositionCheck::Ended() {
  if (state_ == State::pending) state_ = State::failed;
}

}  // namespace collect
