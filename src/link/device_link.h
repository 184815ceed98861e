// The one serial port of the program with its read time-outs, the byte
// counts of the last write and read, and the current device address that
// every addressed frame carries.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "port/clock.h"
#include "port/serial_port.h"

namespace devlink {

// Read time-outs of a port opened at start-up and from the port menu.
inline constexpr port::ReadTimeouts kStartupTimeouts{300, 1, 300};
inline constexpr port::ReadTimeouts kMenuTimeouts{200, 1, 200};

class TDeviceLink {
 public:
  TDeviceLink(std::unique_ptr<port::SerialPort> serial, port::Clock& clock);

  // Opens the device path and configures it (time-outs, then both purges).
  // False when it cannot be opened; LastOpenError() then says why.
  bool Open(const std::string& device_path, const port::ReadTimeouts& timeouts);
  void Close();
  bool IsOpen() const { return serial_->IsOpen(); }
  // Why the last Open failed; nullopt when it worked or none was made.
  const std::optional<port::OpenError>& LastOpenError() const { return last_open_error_; }
  // A read or write found the line gone (the device unplugged): Read and
  // Write then report 0 at once until the port is closed. A read that
  // timed out leaves it false.
  bool LineGone() const { return serial_->LineGone(); }

  // Clears the receive and then the transmit buffer, then writes. The
  // output of an earlier request is drained first, so the purge never cuts
  // it off. Returns the count written.
  std::uint32_t Send(std::span<const std::uint8_t> bytes);
  // A write without clearing anything (per-block and bootloader writes).
  std::uint32_t Write(std::span<const std::uint8_t> bytes);
  std::uint32_t Read(std::span<std::uint8_t> buffer);
  void PurgeReceive();
  void PurgeTransmit();
  // Waits until the previous request has left the driver's queue; the purge
  // that opens a request comes after it.
  void DrainOutput() { serial_->DrainOutput(); }
  void Sleep(std::uint32_t ms) { clock_.SleepMs(ms); }

  std::uint32_t BytesWritten() const { return bytes_written_; }
  std::uint32_t BytesRead() const { return bytes_read_; }
  const port::ReadTimeouts& Timeouts() const { return timeouts_; }

  std::uint8_t Address() const { return address_; }
  void SetAddress(std::uint8_t address) { address_ = address; }

  port::Clock& Clock() { return clock_; }
  port::SerialPort& Serial() { return *serial_; }

 private:
  std::unique_ptr<port::SerialPort> serial_;
  port::Clock& clock_;
  port::ReadTimeouts timeouts_{};
  std::optional<port::OpenError> last_open_error_;
  std::uint32_t bytes_written_ = 0;
  std::uint32_t bytes_read_ = 0;
  std::uint8_t address_ = 254;
};

}  // namespace devlink
