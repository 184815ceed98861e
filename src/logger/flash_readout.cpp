#include "logger/flash_readout.h"

#include <span>
#include <utility>

#include "link/command_table.h"
#include "link/hex_codec.h"
#include "link/timed_read.h"
#include "port/bytes.h"

namespace logger {
namespace {

// Hands the rows on and counts them.
class CountingSink final : public TRecordSink {
 public:
  explicit CountingSink(TRecordSink& sink) : sink_(sink) {}
  void TimeField(std::uint32_t seconds_since_2000) override { sink_.TimeField(seconds_since_2000); }
  void ValueField(int quantity, std::uint16_t word) override { sink_.ValueField(quantity, word); }
  void EndRow() override {
    sink_.EndRow();
    ++rows;
  }
  std::size_t rows = 0;

 private:
  TRecordSink& sink_;
};

// The window's readout: on from the request's start, sector after sector,
// every block walked into the sink.
class Readout {
 public:
  Readout(devlink::TDeviceLink& link, const TReadoutRequest& request, TReadoutSink& sink,
          const TReadoutHooks& hooks)
      : blocks_(link, hooks), request_(request), sink_(sink), rows_(sink), cancel_(hooks.cancel) {}

  TReadoutResult Run() {
    const ReadoutStatus status = ReadSectors();
    return {status, at_, blocks_.BlocksRead(), rows_.rows};
  }

 private:
  ReadoutStatus ReadSectors() {
    blocks_.Open();
    at_ = {request_.FirstSector, request_.StartBlock};
    for (std::size_t n = 0; n < request_.MaxSectors; ++n) {
      if (n == 0 && at_.Block != 0) {
        if (const auto stop = StartInside()) return *stop;
      }
      for (std::size_t k = at_.Block; k < kBlocksPerSector; ++k) {
        at_.Block = static_cast<std::uint8_t>(k);
        TFlashBlock block;
        if (const auto stop = Fetch(block)) return *stop;
        if (n == 0 && k == request_.StartBlock && k != 0) {
          walker_.WalkFromBlock(header_, block, k, rows_);
        } else {
          // The head line comes from the first sector's header alone.
          walker_.WalkBlock(block, k, rows_, [&](const TFlashSectorHeader& header) {
            if (n == 0) sink_.WriteHeadLine(header.Masks);
          });
        }
        if (const auto stop = AfterWalk(block)) return *stop;
      }
      at_ = {static_cast<std::uint8_t>((at_.Sector + 1) % kSectorCount), 0};
    }
    return ReadoutEnd::no_end_mark;
  }

  // The first sector from a later block than 0: its block 0 for the header
  // and the head line; an end mark there ends the data before the start.
  std::optional<ReadoutStatus> StartInside() {
    const std::uint8_t start = at_.Block;
    at_.Block = 0;
    TFlashBlock block;
    if (const auto stop = Fetch(block)) return stop;
    header_ = TFlashSectorHeader::FromBlock(block);
    sink_.WriteHeadLine(header_.Masks);
    if (const auto stop = AfterWalk(block)) return stop;
    at_.Block = start;
    return std::nullopt;
  }

  // The cancel check between two requests, then the block at `at_`.
  std::optional<ReadoutStatus> Fetch(TFlashBlock& block) {
    if (requested_++ > 0 && cancel_ && cancel_()) return devlink::Outcome::cancelled;
    if (const devlink::Outcome got = blocks_.Fetch(at_, block); got != devlink::Outcome::ok)
      return got;
    return std::nullopt;
  }

  // After a block's rows went to the sink: a failed store, or the end mark
  // in any block but a sector's last, ends the readout.
  std::optional<ReadoutStatus> AfterWalk(const TFlashBlock& block) {
    if (!sink_.Good()) return ReadoutEnd::write_failed;
    if (!block.HasEndMark() || at_.Block == kBlocksPerSector - 1) return std::nullopt;
    // Success only once every row is stored.
    return sink_.Flush() ? ReadoutEnd::end_mark : ReadoutEnd::write_failed;
  }

  TFlashReadout blocks_;
  const TReadoutRequest& request_;
  TReadoutSink& sink_;
  CountingSink rows_;
  const std::function<bool()>& cancel_;
  TRecordWalker walker_;
  TFlashSectorHeader header_;
  TBlockAddress at_;
  std::size_t requested_ = 0;
};

}  // namespace

std::string BlockRequestText(TBlockAddress at) {
  std::string text;
  devlink::AppendHexByte(text, at.Sector);
  devlink::AppendHexByte(text, at.Block);
  return text;
}

TFlashReadout::TFlashReadout(devlink::TDeviceLink& link, TReadoutHooks hooks)
    : link_(link), hooks_(std::move(hooks)), frame_(link.Address(), "RR") {}

void TFlashReadout::Open() {
  // The opening frame goes out on its own, after both purges.
  link_.DrainOutput();
  link_.PurgeTransmit();
  link_.PurgeReceive();
  const std::uint32_t sent = link_.Write(frame_.Bytes());
  if (hooks_.opened) hooks_.opened(sent);
}

devlink::Outcome TFlashReadout::Fetch(TBlockAddress at, TFlashBlock& block) {
  if (hooks_.block) hooks_.block(at);
  link_.Sleep(devlink::Command("RR").wait_ms);
  link_.Write(frame_.Bytes());
  link_.Write(port::AsBytes(BlockRequestText(at)));
  const std::uint32_t received = link_.Read(reply_);
  if (hooks_.replied) hooks_.replied(received);
  if (const devlink::Outcome reply = devlink::ReplyOutcome(link_, received, kBlockChars);
      reply != devlink::Outcome::ok)
    return reply;
  block = DecodeFlashBlock(reply_);
  // A corrupt block is not walked: none of its rows can be trusted.
  if (block.Error) return devlink::Outcome::garbled_reply;
  ++blocks_read_;
  return devlink::Outcome::ok;
}

TReadoutResult ReadFlash(devlink::TDeviceLink& link, const TReadoutRequest& request,
                         TReadoutSink& sink, const TReadoutHooks& hooks) {
  return Readout(link, request, sink, hooks).Run();
}

}  // namespace logger
