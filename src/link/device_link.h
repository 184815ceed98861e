// The one serial port of the program with its read time-outs, the byte
// counts of the last write and read, and the current device address that
// every addressed frame carries.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "port/clock.h"
#include "port/serial_port.h"
#include "port/slow_line.h"

namespace devlink {

// Read time-outs of a port opened at start-up and from the port menu.
inline constexpr port::ReadTimeouts kStartupTimeouts{300, 1, 300};
inline constexpr port::ReadTimeouts kMenuTimeouts{200, 1, 200};
// A local line counts as quiet after this long without a byte. Longer than
// a few byte times, as a USB adapter hands a stream over in bursts up to
// its latency timer (16 ms by default) apart.
inline constexpr std::uint32_t kQuietLineMs = 20;

class TDeviceLink {
 public:
  TDeviceLink(std::unique_ptr<port::SerialPort> serial, port::Clock& clock);

  // Opens the device path and configures it (time-outs, then both purges),
  // then lets a line that is still talking (the rest of an answer to a
  // program before) fall quiet and drops what came, so that it is never
  // taken for the answer to the first request. False when it cannot be
  // opened; LastOpenError() then says why.
  bool Open(const std::string& device_path, const port::ReadTimeouts& timeouts);
  void Close();
  bool IsOpen() const { return serial_->IsOpen(); }
  // Why the last Open failed; nullopt when it worked or none was made.
  const std::optional<port::OpenError>& LastOpenError() const { return last_open_error_; }
  // A read or write found the line gone (the device unplugged): Read and
  // Write then report 0 at once until the port is closed. A read that
  // timed out leaves it false.
  bool LineGone() const { return serial_->LineGone(); }
  // Looks at the idle line for a hang-up or an error (SerialPort::CheckLine).
  bool CheckLine() { return serial_->CheckLine(); }

  // Clears the receive and then the transmit buffer, then writes. The
  // output of an earlier request is drained first, so the purge never cuts
  // it off. Returns the count written.
  std::uint32_t Send(std::span<const std::uint8_t> bytes);
  // A write without clearing anything (per-block and bootloader writes).
  std::uint32_t Write(std::span<const std::uint8_t> bytes);
  // The count received. The first read after a request's opening purge
  // that brings back nothing but the start of what was written since (a
  // line that echoes) is no answer: it reports 0 and leaves `buffer` as it
  // was.
  std::uint32_t Read(std::span<std::uint8_t> buffer);
  void PurgeReceive();
  // Clears the transmit buffer; it opens a request.
  void PurgeTransmit();
  // Waits until the previous request has left the driver's queue and its
  // line time has passed since it was written (a pseudo-terminal and some
  // USB adapters report an empty queue while bytes are still on their
  // way); the purge that opens a request comes after it.
  void DrainOutput();
  void Sleep(std::uint32_t ms) { clock_.SleepMs(ms + line_delay_ms_); }
  // The line's replies may come late (port::SlowLine): from now on
  // `delay_ms` is added to every wait and read time-out, and a reply cut
  // short by its time-out is dropped before the next request's purge.
  void SetLineDelay(std::uint32_t delay_ms);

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
  // Lets the line fall quiet after an open; drops what comes meanwhile.
  void AwaitQuietLine();
  bool IsEcho(std::span<const std::uint8_t> received) const;

  std::uint32_t bytes_written_ = 0;
  std::uint32_t bytes_read_ = 0;
  // When the last byte written leaves the line, on the clock's scale.
  std::int64_t line_free_us_ = 0;
  // What was written since the transmit purge that opened the request (its
  // first bytes, enough to tell an echo), and whether a byte came since.
  std::vector<std::uint8_t> written_since_purge_;
  bool read_since_purge_ = false;
  std::uint8_t address_ = 254;
  std::uint32_t line_delay_ms_ = 0;
  port::SlowLine* slow_line_ = nullptr;  // serial_ itself, once SetLineDelay made it one
};

}  // namespace devlink
