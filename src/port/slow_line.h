// A line whose replies may come late: a serial device server behind a
// cellular modem, a relay that holds bytes back unevenly. Its delay is
// added to every read time-out, and a reply that a read's time-out cut
// short (or that did not start in time) is let run out and dropped before
// the next purge, so that it is never taken for the answer to the next
// request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "port/serial_port.h"

namespace port {

// However long a late reply talks, the drop ends after this many bytes
// (more than a second of the line), so that a flooding line cannot hold
// the program.
inline constexpr std::size_t kLateReplyLimit = 8 * 1024;

// `timeouts` with `delay_ms` added to the interval (when it is used) and
// to the constant.
ReadTimeouts WithLineDelay(const ReadTimeouts& timeouts, std::uint32_t delay_ms);

class SlowLine final : public SerialPort {
 public:
  SlowLine(std::unique_ptr<SerialPort> line, std::uint32_t delay_ms);

  void SetDelay(std::uint32_t delay_ms);

  std::optional<OpenError> Open(const std::string& device_path) override;
  void Close() override;
  bool IsOpen() const override { return line_->IsOpen(); }
  bool LineGone() const override { return line_->LineGone(); }
  void SetReadTimeouts(const ReadTimeouts& timeouts) override;
  // Drops a late reply first (see above), then clears the receive buffer.
  void PurgeReceive() override;
  void PurgeTransmit() override { line_->PurgeTransmit(); }
  void DrainOutput() override { line_->DrainOutput(); }
  std::size_t Write(std::span<const std::uint8_t> bytes) override { return line_->Write(bytes); }
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  ReadEnd LastReadEnd() const override { return line_->LastReadEnd(); }
  bool CheckLine() override { return line_->CheckLine(); }
  // A line with a delay is one whose replies come late.
  bool MayComeInBursts() const override { return delay_ms_ > 0 || line_->MayComeInBursts(); }

 private:
  // Reads and drops until the line has been quiet for the gap between two
  // bytes of a reply (the interval time-out, the delay added).
  void DropLateReply();

  std::unique_ptr<SerialPort> line_;
  std::uint32_t delay_ms_ = 0;
  ReadTimeouts timeouts_{};  // as asked, without the delay
  bool reply_cut_ = false;   // the last read ended by its total time-out
};

}  // namespace port
