/*
 * Cuts the incoming byte stream into frames, records them and routes each to the device with its
 * address, or to all devices for "B". Receive gives every byte its own arrival time and then
 * chooses its path: while a device holds the bus in raw mode the byte goes straight to that
 * device, otherwise to the parser. Dispatch makes a device the raw owner when its handler has
 * installed a raw receiver. Ownership lapses at the first byte that finds the receiver gone.
 */
#include "sim/sim_bus.h"

#include "link/command_table.h"

namespace sim {

void FrameParser::Reset() {
  state_ = State::sync;
  sync_run_ = 0;
}

std::optional<SimFrame> FrameParser::Finish(std::int64_t arrival_us) {
  frame_.arrival_us = arrival_us;
  state_ = State::sync;
  sync_run_ = 0;
  return frame_;
}

std::optional<SimFrame> FrameParser::Feed(std::uint8_t byte, std::int64_t arrival_us) {
  switch (state_) {
    case State::sync:
      if (byte == devlink::kSyncByte) {
        ++sync_run_;
        return std::nullopt;
      }
      // A run shorter than the sync length is noise: its count is dropped along with this byte,
      // and the search starts again from zero.
      if (sync_run_ < devlink::kSyncLength) {
        sync_run_ = 0;
        return std::nullopt;
      }
      frame_ = SimFrame{};
      // A longer run means the address itself was 0xFF.
      if (sync_run_ > devlink::kSyncLength) {
        // The surplus 0xFF was the address, so this byte is already the first letter and is fed
        // again in that state. With 24 bytes 0xFF and then 'D', the frame gets address 0xFF and
        // 'D' as its first letter.
        frame_.address = 0xFF;
        state_ = State::letter1;
        return Feed(byte, arrival_us);
      }
      frame_.address = byte;
      state_ = State::address;
      return std::nullopt;
    case State::address:
    case State::letter1:
      frame_.letters.assign(1, static_cast<char>(byte));
      // These two commands are complete after one letter. Waiting for a second would hold the
      // frame back until another byte came.
      if (byte == 'B' || byte == 'W') return Finish(arrival_us);
      state_ = State::letter2;
      return std::nullopt;
    case State::letter2: {
      const std::string two = frame_.letters + static_cast<char>(byte);
      auto command = devlink::FindCommand(two);
      if (!command) {
        // "L" alone (the bootloader entry) or an unknown pair: the frame ends
        // before this byte, which starts over.
        auto done = Finish(arrival_us);
        // The 0xFF that ended this frame is the first of the next sync run. Left uncounted, a
        // following run of exactly 23 would come out one short and its frame would be lost.
        if (byte == devlink::kSyncByte) sync_run_ = 1;
        return done;
      }
      frame_.letters = two;
      payload_length_ = command->payload_length;
      if (payload_length_ == 0) return Finish(arrival_us);
      state_ = State::payload;
      return std::nullopt;
    }
    case State::payload:
      // A 0xFF cuts the payload short only in first place; after one payload byte it is taken as
      // data.
      if (byte == devlink::kSyncByte && frame_.payload.empty()) {
        auto done = Finish(arrival_us);
        sync_run_ = 1;
        return done;
      }
      frame_.payload.push_back(static_cast<char>(byte));
      if (frame_.payload.size() == payload_length_) return Finish(arrival_us);
      return std::nullopt;
  }
  return std::nullopt;
}

SimDevice& SimBus::AddDevice(std::uint8_t address, std::string entry) {
  // Each device has its own allocation, so the returned reference and raw_owner_ stay valid when
  // the vector grows.
  devices_.push_back(std::make_unique<SimDevice>(address, std::move(entry)));
  return *devices_.back();
}

SimDevice* SimBus::Device(std::uint8_t address) {
  for (auto& d : devices_)
    if (d->address == address) return d.get();
  return nullptr;
}

void SimBus::Receive(std::span<const std::uint8_t> bytes, std::int64_t arrival_us,
                     SimResponder& out, std::int64_t byte_us) {
  const auto n = static_cast<std::int64_t>(bytes.size());
  for (std::int64_t i = 0; i < n; ++i) {
    // Counts back from the last byte: three bytes ending at 5000 with byte_us 1000 arrive at 3000,
    // 4000 and 5000.
    const std::int64_t at = arrival_us - (n - 1 - i) * byte_us;
    const std::uint8_t b = bytes[static_cast<std::size_t>(i)];
    // Asked anew for each byte, since a handler can enter or leave raw mode in the middle of the
    // span.
    if (raw_owner_ != nullptr && raw_owner_->raw) {
      raw_owner_->raw(*raw_owner_, b, at, out);
      continue;
    }
    raw_owner_ = nullptr;
    if (auto frame = parser_.Feed(b, at)) {
      // A frame that ended on this byte's sync start: the byte was handled.
      Dispatch(*frame, out);
    }
  }
  // The end of the span stands for the quiet line, so the caller must not split one write over
  // several calls: a lone 0xFF at a split would count as an empty line.
  if (raw_owner_ != nullptr && raw_owner_->raw && raw_owner_->raw_pause)
    raw_owner_->raw_pause(*raw_owner_, arrival_us, out);
}

void SimBus::Dispatch(const SimFrame& frame, SimResponder& out) {
  frames_.push_back(frame);
  if (frame.letters == "B") {
    // The delays add up, so answers follow one another: two devices with a delay of 2000 answer
    // 2000 and 4000 after the frame. A silent device takes no turn.
    std::int64_t at = frame.arrival_us;
    for (auto& d : devices_) {
      if (d->faults.silent) continue;
      out.Send(d->entry, at + d->answer_delay_us);
      at += d->answer_delay_us;
    }
    return;
  }
  for (auto& d : devices_) {
    if (d->address != frame.address) continue;
    if (d->Handle(frame, out) && d->raw) {
      raw_owner_ = d.get();
      // The bytes that follow are raw, so the parser must hold no partial sync run when frames
      // resume.
      parser_.Reset();
    }
    return;
  }
}

namespace {

class LineResponder final : public SimResponder {
 public:
  explicit LineResponder(port::MemoryLine& line) : line_(line) {}
  void Send(const std::string& bytes, std::int64_t at_us) override {
    line_.SendToHost(bytes, at_us);
  }

 private:
  port::MemoryLine& line_;
};

}  // namespace

void SimBus::OnHostBytes(std::span<const std::uint8_t> bytes, std::int64_t arrival_us,
                         port::MemoryLine& line) {
  LineResponder out(line);
  Receive(bytes, arrival_us, out, line.ByteUs());
}

}  // namespace sim
