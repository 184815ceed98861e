// The port the programs open. Its location names the line: a device path
// (/dev/ttyUSB0, a pseudo-terminal) is a serial port of this machine,
// tcp://HOST:PORT the line of a serial device server (port/tcp_port.h).
// This is the one place that picks the implementation for a location.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "port/serial_port.h"

namespace port {

// A closed port of the kind that `location` needs.
std::unique_ptr<SerialPort> MakePortFor(std::string_view location);

// A SerialPort that opens whichever kind of line Open's location names, so
// that the window and the command line take either where they take a port.
// Closed, it behaves as a closed port of any kind.
class LinePort final : public SerialPort {
 public:
  std::optional<OpenError> Open(const std::string& location) override;
  void Close() override;
  bool IsOpen() const override { return line_ != nullptr && line_->IsOpen(); }
  bool LineGone() const override { return line_ != nullptr && line_->LineGone(); }
  void SetReadTimeouts(const ReadTimeouts& timeouts) override;
  void PurgeReceive() override;
  void PurgeTransmit() override;
  void DrainOutput() override;
  std::size_t Write(std::span<const std::uint8_t> bytes) override;
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  ReadEnd LastReadEnd() const override {
    return line_ ? line_->LastReadEnd() : ReadEnd::time_limit;
  }
  bool CheckLine() override { return line_ != nullptr && line_->CheckLine(); }
  bool MayComeInBursts() const override { return line_ && line_->MayComeInBursts(); }

 private:
  std::unique_ptr<SerialPort> line_;  // only while open
  ReadTimeouts timeouts_{};
};

}  // namespace port
