// The readout of the logger's flash: the lone "RR" frame that opens it,
// then one request per block (the frame, then the sector and block as four
// hex characters, in two writes, 10 ms after the previous reply), each
// reply decoded. TFlashReadout is that step, block by block, for a caller
// that chooses each block; ReadFlash is the window's readout over it, its
// records walked into a sink, sector after sector, until a block other
// than a sector's last ends in erased flash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/command_frame.h"
#include "link/device_link.h"
#include "link/outcome.h"
#include "logger/flash_block.h"

namespace logger {

// The readout's own ends, once every block it asked for came whole.
enum class ReadoutEnd {
  end_mark,      // a block other than a sector's last carried the end mark
  no_end_mark,   // the sector limit was reached without an end mark
  write_failed,  // the sink could not store a row
};

// How a readout ended: its own end, or the line's outcome: no_answer (a
// block request got no byte), short_reply (a block came with 1 to 511
// characters), garbled_reply (a block's character failed the hex digit
// rule; it was not walked), cancelled (the cancel check said so between
// two blocks).
using ReadoutStatus = devlink::Ending<ReadoutEnd>;

struct TBlockAddress {
  std::uint8_t Sector = 0;
  std::uint8_t Block = 0;
  friend bool operator==(const TBlockAddress&, const TBlockAddress&) = default;
};

// The payload of a block request: sector, then block, as hex digits
// (sector 3, block 10: "030A").
std::string BlockRequestText(TBlockAddress at);

struct TReadoutRequest {
  std::uint8_t FirstSector = 0;  // 0 to 31
  // Where in the first sector the records are taken from; a later block
  // than 0 reads block 0 first, for the sector's header.
  std::uint8_t StartBlock = 0;
  // Sectors read at most, the first one counted however few of its blocks
  // are read.
  std::size_t MaxSectors = kSectorCount;
};

struct TReadoutResult {
  ReadoutStatus Status = ReadoutEnd::no_end_mark;
  // The block whose reply ended the readout; for cancelled and no_end_mark
  // the block it would have requested next.
  TBlockAddress At;
  std::size_t BlocksRead = 0;   // replies that came whole and well-formed
  std::size_t RowsWritten = 0;  // rows handed to the sink
};

// Where a readout's records go: the head line from the first sector's
// header, then its rows; it tells whether everything reached its store.
class TReadoutSink : public TRecordSink {
 public:
  virtual void WriteHeadLine(const TChannelMasks& masks) = 0;
  // False once a row could not be stored.
  virtual bool Good() const = 0;
  // Stores every row taken so far; false if that failed.
  virtual bool Flush() = 0;
};

// What the caller sees of a running readout; every hook may be empty.
struct TReadoutHooks {
  std::function<void(std::uint32_t sent)> opened;       // count of the opening frame's write
  std::function<void(TBlockAddress at)> block;          // before each block's request
  std::function<void(std::uint32_t received)> replied;  // after each block's read
  std::function<bool()> cancel;                         // asked between two block requests
};

// One readout at the link's device address, driven block by block: Open
// sends the lone opening frame after both purges, each Fetch one block
// request and its reply. The hooks' cancel is the caller's to ask.
class TFlashReadout {
 public:
  TFlashReadout(devlink::TDeviceLink& link, TReadoutHooks hooks = {});

  void Open();
  // The request of block `at`, 10 ms after the previous reply, and its
  // reply decoded into `block`; ok, or the outcome that ends the readout
  // when the reply came short, not at all, or failed the hex digit rule
  // (such a block is not to be walked: none of its rows can be trusted).
  devlink::Outcome Fetch(TBlockAddress at, TFlashBlock& block);
  // Replies that came whole and well-formed.
  std::size_t BlocksRead() const { return blocks_read_; }

 private:
  devlink::TDeviceLink& link_;
  const TReadoutHooks hooks_;
  const devlink::TCommandFrame frame_;
  std::array<std::uint8_t, kBlockChars> reply_{};
  std::size_t blocks_read_ = 0;
};

// Reads from `request.FirstSector` on, at the link's device address. From
// block 0 of a sector the head line comes from its header; from a later
// block the header comes from block 0 first and the records are taken from
// the first one that begins in the start block. The headers of later
// sectors give only their own record layout.
TReadoutResult ReadFlash(devlink::TDeviceLink& link, const TReadoutRequest& request,
                         TReadoutSink& sink, const TReadoutHooks& hooks = {});

}  // namespace logger
