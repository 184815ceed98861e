// The serial port of a POSIX system (termios), behind the SerialPort seam.
#pragma once

#include <string>

#include "port/serial_port.h"

namespace port {

class PosixSerialPort final : public SerialPort {
 public:
  PosixSerialPort() = default;
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  std::optional<OpenError> Open(const std::string& device_path) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  bool LineGone() const override { return line_gone_; }
  void SetReadTimeouts(const ReadTimeouts& timeouts) override { timeouts_ = timeouts; }
  void PurgeReceive() override;
  void PurgeTransmit() override;
  void DrainOutput() override;
  std::size_t Write(std::span<const std::uint8_t> bytes) override;
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  ReadEnd LastReadEnd() const override { return last_read_end_; }
  bool CheckLine() override;

 private:
  int fd_ = -1;
  bool line_gone_ = false;
  ReadEnd last_read_end_ = ReadEnd::full;
  ReadTimeouts timeouts_{};
};

}  // namespace port
