// The records of a readout as a sync stores them: each whole record with
// the block where it begins, which is where a later readout has to start
// to see it again.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "logger/flash_readout.h"

namespace collect {

struct WalkedRecord {
  archive::Record record;
  logger::TBlockAddress begins;
  std::size_t word = 0;  // of its sector, where it begins
};

// The sink of one run of blocks read on from `start`. It is told of every
// block before its walk, so it knows the sector under way and where in it
// each record begins: records run on without gaps from word 5 of a
// sector's block 0.
class WalkedRecords final : public logger::TRecordSink {
 public:
  explicit WalkedRecords(logger::TBlockAddress start) : start_(start) {}

  // The masks of the run's first sector, from its header; before the
  // start block when that lies inside the sector.
  void FirstHeader(const logger::TChannelMasks& masks);
  void BlockStarts(logger::TBlockAddress at);
  // The channel masks of the run's first sector; none before its header
  // came.
  const std::optional<logger::TChannelMasks>& Masks() const { return masks_; }
  // The whole records found since the last call, in order. A record with
  // fewer values than the masks' channels (cut at a sector's end) is left
  // out: it cannot be stored.
  std::vector<WalkedRecord> Take();
  // The first of them, if any, without taking it.
  const WalkedRecord* First() const { return whole_.empty() ? nullptr : &whole_.front(); }

  void TimeField(std::uint32_t seconds_since_2000) override;
  void ValueField(int quantity, std::uint16_t word) override;
  void EndRow() override;

 private:
  logger::TBlockAddress start_;
  bool started_ = false;
  std::optional<logger::TChannelMasks> masks_;
  std::size_t channels_ = 0;
  std::uint8_t sector_ = 0;
  std::size_t next_word_ = 0;  // in the sector, where the next record begins
  std::optional<WalkedRecord> current_;
  std::uint8_t current_sector_ = 0;
  std::vector<WalkedRecord> whole_;
};

}  // namespace collect
