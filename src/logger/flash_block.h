// The logger's flash as the readout sees it: 32 sectors of 256 blocks of
// 256 bytes, read one block at a time as 512 hex characters. Every sector
// starts with a header of nine channel masks; records of 16-bit words
// (time high, time low, one word per recorded channel) follow it and run on
// across the blocks of the sector. Erased flash reads 0xFF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "logger/logger_state.h"  // kSectorCount, kSectorBytes, kBlockBytes

namespace logger {

inline constexpr std::size_t kBlocksPerSector = kSectorBytes / kBlockBytes;
inline constexpr std::size_t kBlockChars = 2 * kBlockBytes;  // one "RR" reply
inline constexpr std::size_t kBlockWords = kBlockBytes / 2;
inline constexpr std::size_t kQuantityCount = 9;
// Words 0 to 4 of a sector's block 0 are its header; its first record
// starts at word 5.
inline constexpr std::size_t kFirstRecordWord = 5;
inline constexpr std::uint16_t kErasedWord = 0xFFFF;

using TChannelMasks = std::array<std::uint8_t, kQuantityCount>;

// One block decoded from its reply.
struct TFlashBlock {
  std::array<std::uint8_t, kBlockBytes> Bytes{};
  bool Error = false;  // a character failed the hex digit rule

  // Word i (0 to 127), big-endian.
  std::uint16_t Word(std::size_t i) const {
    return static_cast<std::uint16_t>(Bytes[2 * i] << 8 | Bytes[2 * i + 1]);
  }
  // The block's last word is erased: the logger wrote nothing past here.
  bool HasEndMark() const { return Bytes[254] == 0xFF && Bytes[255] == 0xFF; }
};

// Decodes the 512 characters of a reply (fewer are taken as they stand,
// the rest of the block staying 0); pairs are taken whatever the error.
TFlashBlock DecodeFlashBlock(std::span<const std::uint8_t> text);

// The header at the start of a sector's block 0: byte 0 is not
// interpreted, bytes 1 to 9 are the channel masks of quantities 1 to 9.
struct TFlashSectorHeader {
  TChannelMasks Masks{};
  TChannelMasks ChannelCounts{};  // set bits of each mask
  std::uint8_t RecordLength = 2;  // words: time high, time low, the values

  static TFlashSectorHeader FromMasks(const TChannelMasks& masks);
  static TFlashSectorHeader FromBlock(const TFlashBlock& block);
};

// What the walk of the records finds, in order: per record its time, one
// value word per channel with its quantity (1 to 9), then the end of it.
class TRecordSink {
 public:
  virtual ~TRecordSink() = default;
  virtual void TimeField(std::uint32_t seconds_since_2000) = 0;
  virtual void ValueField(int quantity, std::uint16_t word) = 0;
  virtual void EndRow() = 0;
};

// Where the walk of a sector stands at the first word of block `block`
// (1 to 255): how many words of the record under way lie before it, the
// records running from word 5 of block 0 at `record_length` words each
// (0 when a record begins with the block).
std::size_t PhaseAtBlock(std::size_t record_length, std::size_t block);
// The first word of block `block` at which a record begins: word 5 in
// block 0, else the word after the record under way at the block's start.
std::size_t FirstRecordWord(std::size_t record_length, std::size_t block);

// Walks the words of the blocks of one readout. Its state runs on from
// block to block within a sector; a record whose time-high word is erased
// ends the data of its sector.
class TRecordWalker {
 public:
  // A new sector: its header gives the layout of its records, and its
  // first record begins afresh. A row that the previous sector left open
  // (the sector ended inside a record) is ended here, so it does not run
  // into this sector's first record.
  void StartSector(const TFlashSectorHeader& header, TRecordSink& sink);
  // Walks words `first_word` to 127 of `block`.
  void Walk(const TFlashBlock& block, std::size_t first_word, TRecordSink& sink);
  // Walks block `block_in_sector` of a sector as the readout meets it:
  // block 0 starts the sector from its header, tells `sector_started` (before
  // any row of the sector, so a head line can come first) and is walked from
  // the first record word after the header.
  void WalkBlock(const TFlashBlock& block, std::size_t block_in_sector, TRecordSink& sink,
                 const std::function<void(const TFlashSectorHeader&)>& sector_started);
  // Starts a walk inside a sector, at block `block_in_sector` (1 to 255) of
  // it, with the header read from the sector's block 0: a record under way
  // at the block's first word is skipped, not written in part, and the walk
  // begins with the first record that starts in the block.
  void WalkFromBlock(const TFlashSectorHeader& header, const TFlashBlock& block,
                     std::size_t block_in_sector, TRecordSink& sink);

 private:
  void BeginRecord();
  std::uint8_t phase_ = 0;
  std::uint8_t record_length_ = 2;
  TChannelMasks channel_counts_{};
  std::uint8_t quantity_cursor_ = 0;  // from 0 for quantity 1
  std::uint8_t channel_counter_ = 0;
  std::uint16_t time_high_ = 0;
};

}  // namespace logger
