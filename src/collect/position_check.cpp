#include "collect/position_check.h"

namespace collect {

bool PositionCheck::Take(const WalkedRecord& walked) {
  if (state_ != State::pending) return state_ == State::passed;
  const bool in_block =
      walked.begins.Sector == position_.sector && walked.begins.Block == position_.block;
  const auto values = in_block ? stored_(walked.record.time) : std::nullopt;
  if (!values || *values != walked.record.words) {
    state_ = State::failed;
  } else if (walked.record.time == position_.last_time) {
    state_ = State::passed;
  }
  return false;
}

void PositionCheck::Ended() {
  if (state_ == State::pending) state_ = State::failed;
}

}  // namespace collect
