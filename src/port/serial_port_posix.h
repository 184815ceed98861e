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

  bool open(const std::string& device_path) override;
  void close() override;
  bool is_open() const override { return fd_ >= 0; }
  void set_read_timeouts(const ReadTimeouts& timeouts) override { timeouts_ = timeouts; }
  void purge_receive() override;
  void purge_transmit() override;
  void drain_output() override;
  std::size_t write(std::span<const std::uint8_t> bytes) override;
  std::size_t read(std::span<std::uint8_t> buffer) override;

 private:
  int fd_ = -1;
  ReadTimeouts timeouts_{};
};

}  // namespace port
