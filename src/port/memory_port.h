// An in-memory serial line for tests: the program's side is a SerialPort,
// the far side a LineEndpoint (a simulated device). Time is a VirtualClock;
// bytes travel at the line's speed in both directions, so time-outs, purges
// and short replies behave as on a real line, without real waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "port/clock.h"
#include "port/line_time.h"
#include "port/serial_port.h"

namespace port {

class MemoryLine;

// The device side of the line.
class LineEndpoint {
 public:
  virtual ~LineEndpoint() = default;
  // `bytes` written by the program; the last of them reaches the device at
  // `arrival_us`. The endpoint answers through line.SendToHost().
  virtual void OnHostBytes(std::span<const std::uint8_t> bytes, std::int64_t arrival_us,
                           MemoryLine& line) = 0;
};

// One operation the program made on the port, for tests of wire bytes.
struct PortEvent {
  enum class Kind { purge_receive, purge_transmit, write, read };
  Kind kind;
  std::int64_t time_us = 0;
  std::vector<std::uint8_t> bytes;  // written or read
  std::size_t requested = 0;        // for reads
};

class MemoryLine {
 public:
  explicit MemoryLine(VirtualClock& clock, std::uint32_t baud = kLineBaud)
      : clock_(clock), byte_us_(LineTimeUs(1, baud)) {}

  // The device sends bytes; the first starts on the line at `start_us` (not
  // before the line is free), each takes one byte time.
  void SendToHost(std::span<const std::uint8_t> bytes, std::int64_t start_us);
  void SendToHost(const std::string& text, std::int64_t start_us);

  VirtualClock& Clock() { return clock_; }
  std::int64_t ByteUs() const { return byte_us_; }

 private:
  friend class MemoryPort;
  struct Timed {
    std::int64_t ready_us;
    std::uint8_t byte;
  };
  VirtualClock& clock_;
  std::int64_t byte_us_;
  std::int64_t line_free_us_ = 0;  // device-to-host direction
  std::deque<Timed> to_host_;
};

class MemoryPort final : public SerialPort {
 public:
  // `device_path` is the one path this port answers to.
  MemoryPort(MemoryLine& line, LineEndpoint* device, std::string device_path);

  std::optional<OpenError> Open(const std::string& device_path) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool LineGone() const override { return line_gone_; }
  void SetReadTimeouts(const ReadTimeouts& timeouts) override { timeouts_ = timeouts; }
  void PurgeReceive() override;
  void PurgeTransmit() override;
  void DrainOutput() override;
  std::size_t Write(std::span<const std::uint8_t> bytes) override;
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  ReadEnd LastReadEnd() const override { return last_read_end_; }
  // Gone from the time the line is cut.
  bool CheckLine() override;

  // Test controls.
  // Every Open fails with `error` (a device held by another program, one
  // the user may not open, ...) until it is set back to nullopt.
  void SetOpenFailure(std::optional<OpenError> error) { open_failure_ = std::move(error); }
  // The device goes away at `time_us`, as a USB adapter pulled out: a read
  // still waiting then ends there with nothing, writes take nothing, the
  // port reports LineGone(), and the path opens no more.
  void CutLineAt(std::int64_t time_us) { cut_us_ = time_us; }
  void SetDevice(LineEndpoint* device) { device_ = device; }
  const ReadTimeouts& Timeouts() const { return timeouts_; }
  const std::vector<PortEvent>& Events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  // Every byte written since the last ClearEvents(), in order.
  std::vector<std::uint8_t> WrittenBytes() const;
  int OpenCount() const { return open_count_; }

 private:
  MemoryLine& line_;
  LineEndpoint* device_;
  std::string device_path_;
  bool open_ = false;
  bool line_gone_ = false;
  ReadEnd last_read_end_ = ReadEnd::full;
  std::optional<OpenError> open_failure_;
  std::optional<std::int64_t> cut_us_;
  int open_count_ = 0;
  ReadTimeouts timeouts_{};
  std::int64_t tx_free_us_ = 0;  // host-to-device direction
  std::vector<PortEvent> events_;
};

}  // namespace port
