// The check of a stored position when a sync reads its block again. The
// position names a place in the flash: its count makes the last stored
// record the series' record at place count - 1, and since a sector's
// records run on without gaps from word 5, that place is one word of the
// position's block. The records that begin in that block up to that word
// must be in the archive at their places with the same times and values;
// those after it are new, whatever their times (a clock set back gives a
// block two records of one time, and both are kept once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "archive/archive.h"
#include "collect/walked_records.h"

namespace collect {

// The archive's record of the series at a place; none if it has none.
using StoredRecord = std::function<std::optional<archive::Record>(std::uint64_t place)>;

class PositionCheck {
 public:
  enum class State { pending, passed, failed };

  PositionCheck(const archive::Position& position, std::size_t record_length, StoredRecord stored);

  // Takes the next record read again; true when it is new (to be stored).
  bool Take(const WalkedRecord& walked);
  // The readout ended (at an end mark or its last sector) with the check
  // still pending: the last stored record is not where it was.
  void Ended();
  State Verdict() const { return state_; }

 private:
  archive::Position position_;
  std::size_t record_length_;
  StoredRecord stored_;
  std::size_t last_word_ = 0;  // of the sector, where the last stored record begins
  State state_ = State::pending;
};

}  // namespace collect
