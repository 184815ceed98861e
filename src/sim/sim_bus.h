// The simulated bus: splits the bytes that the program writes into frames
// (23 bytes 0xFF, address, letters, payload) and hands each to the devices.
// The broadcast "B" is answered by every device in turn.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "port/memory_port.h"
#include "sim/sim_device.h"

namespace sim {

// Frames from a byte stream. Frames have no end mark, so the payload length
// comes from the command table; a payload cut short by a new sync run (the
// lone "RR" that opens a readout) ends the frame where it stands.
class FrameParser {
 public:
  // Feeds one byte; returns a frame when this byte completes one.
  std::optional<SimFrame> Feed(std::uint8_t byte, std::int64_t arrival_us);
  // Called after a frame, when the device takes raw bytes: the parser
  // starts afresh afterwards.
  void Reset();

 private:
  enum class State { sync, address, letter1, letter2, payload };
  std::optional<SimFrame> Finish(std::int64_t arrival_us);
  State state_ = State::sync;
  std::size_t sync_run_ = 0;
  std::size_t payload_length_ = 0;
  SimFrame frame_;
};

class SimBus final : public port::LineEndpoint {
 public:
  SimDevice& AddDevice(std::uint8_t address, std::string entry);
  std::vector<std::unique_ptr<SimDevice>>& devices() { return devices_; }
  SimDevice* Device(std::uint8_t address);

  // Bytes from the program, the last of them arriving at `arrival_us`.
  void Receive(std::span<const std::uint8_t> bytes, std::int64_t arrival_us, SimResponder& out,
               std::int64_t byte_us);

  // port::LineEndpoint: the in-memory line.
  void OnHostBytes(std::span<const std::uint8_t> bytes, std::int64_t arrival_us,
                   port::MemoryLine& line) override;

  // Every frame received, for tests.
  const std::vector<SimFrame>& frames() const { return frames_; }

 private:
  void Dispatch(const SimFrame& frame, SimResponder& out);
  std::vector<std::unique_ptr<SimDevice>> devices_;
  FrameParser parser_;
  SimDevice* raw_owner_ = nullptr;
  std::vector<SimFrame> frames_;
};

}  // namespace sim
