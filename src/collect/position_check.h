// The check of a stored position when a sync reads its block again: the
// records that begin in that block, up to the last one stored, must be in
// the archive at their places with the same times and values. The last one
// stored is at the place the position's count gives, with the position's
// time; what follows it is new.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "collect/walked_records.h"

namespace collect {

// The archive's record of the series at a place; none if it has none.
using StoredRecord = std::function<std::optional<archive::Record>(std::uint64_t place)>;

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
  // The block's records so far end with the last one stored.
  bool EndsAtPosition() const;

  archive::Position position_;
  StoredRecord stored_;
  std::vector<archive::Record> in_block_;  // read again so far
  State state_ = State::pending;
};

}  // namespace collect
