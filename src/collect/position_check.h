// The check of a stored position when a sync reads its block again: the
// records that begin in that block, up to the last one stored, must be in
// the archive with the same values, and the last one stored (the position's
// time) must be among them. What follows it is new.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "collect/walked_records.h"

namespace collect {

// The archive's values of the series' record at a time; none if it has none.
using StoredRecord = std::function<std::optional<std::vector<std::uint16_t>>(std::uint32_t time)>;

class PositionCheck {
 public:
  enum class State { pending, passed, failed };

  PositionCheck(const archive::Position& position, StoredRecord stored)
      : position_(position), stored_(std::move(stored)) {}

  // Takes the next record read again; true when it is new (to be stored).
  bool Take(const WalkedRecord& walked);
  // The readout ended (at an end mark or its last sector) with the check
  // still pending: the last stored record is not where it was.
  void Ended();
  State Verdict() const { return state_; }

 private:
  archive::Position position_;
  StoredRecord stored_;
  State state_ = State::pending;
};

}  // namespace collect
