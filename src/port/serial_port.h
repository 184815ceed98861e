// The seam between the program and the operating system's serial line.
//
// Contract, the same for every implementation (POSIX termios, the TCP line
// of a serial device server, the in-memory line of the tests):
// - Open() takes a device path, opens it read-write for this program alone,
//   57600 baud, 8 data bits, no parity, 1 stop bit, raw, DTR raised. It
//   returns nullopt when the port is open, and otherwise why it is not
//   (OpenError); the port then stays closed. Failed line settings are
//   ignored, as the device may still work with what the driver kept (a
//   pseudo-terminal has no DTR). The TCP line takes tcp://HOST:PORT in
//   place of the path; the server keeps the line settings.
// - Read() blocks until `buffer.size()` bytes have arrived or a time-out of
//   ReadTimeouts ends it, and returns the count received. A time-out is a
//   short count, never an error. A read that finds the line gone (the
//   device unplugged, the far side hung up) returns 0, whatever arrived
//   before, and from then on LineGone() is true. LastReadEnd() tells how
//   the last read ended.
// - CheckLine() looks at the open line without reading or waiting: a
//   hang-up or an error found there (a device unplugged, the far side of a
//   pseudo-terminal closed, the server closing the connection) makes the
//   line gone, as the next read would find it. It returns LineGone(). Bytes
//   waiting to be read stay where they are.
// - MayComeInBursts() is true for a line that may hand a reply over in
//   pieces far apart (a device server on a network): there, a pause of a
//   few byte times is not the end of a reply.
// - Write() returns when the driver has taken the bytes, with the count
//   taken (0 on failure, on a gone line or when the port is closed).
// - DrainOutput() waits until the driver has put every queued byte on the
//   line, at most for the time the line needs for them plus a small margin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace port {

// Windows-style read time-outs: a read of n bytes ends at the latest
// n * multiplier + constant ms after it starts, and earlier when, after the
// first byte, no further byte comes within the interval.
struct ReadTimeouts {
  std::uint32_t interval_ms = 0;
  std::uint32_t multiplier_ms = 0;
  std::uint32_t constant_ms = 0;

  std::uint64_t TotalLimitMs(std::size_t count) const {
    return std::uint64_t{multiplier_ms} * count + constant_ms;
  }
  friend bool operator==(const ReadTimeouts&, const ReadTimeouts&) = default;
};

inline constexpr std::uint32_t kLineBaud = 57600;

// How a read ended.
enum class ReadEnd {
  full,        // every byte asked for came
  quiet,       // the line was quiet for the interval after the bytes that
               // came; a read without an interval, when nothing came at all
  time_limit,  // its total time-out ended it: a reply may still be coming
  gone,        // the line is gone
};

// How a read of `asked` bytes that received `got` ended, the line not gone;
// `interval_ended` when the interval after its last byte ran out before
// its total time-out. A read without an interval that got nothing listened
// for quiet, and found it.
ReadEnd EndOfRead(std::size_t got, std::size_t asked, const ReadTimeouts& timeouts,
                  bool interval_ended);

// Why a port did not open.
enum class OpenCause {
  no_device,          // nothing at the path, or no device behind it; no
                      // server at a TCP address (unknown, refused, silent)
  permission_denied,  // the user may not open it
  busy,               // another program (or this one) holds it
  not_a_terminal,     // a regular file, a folder, /dev/null, a pipe
  other,              // anything else: the system's text says what
};

struct OpenError {
  OpenCause cause = OpenCause::other;
  std::string system_text;  // the system's own words, e.g. "Permission denied"
  friend bool operator==(const OpenError&, const OpenError&) = default;
};

// The cause that an errno from opening or claiming a device stands for,
// with the system's text for it. Every port maps its failures here.
OpenError OpenErrorFromErrno(int error);

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  virtual std::optional<OpenError> Open(const std::string& device_path) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // True once a read or write of the open port found the line gone; false
  // after a time-out, and again after Close().
  virtual bool LineGone() const = 0;

  virtual void SetReadTimeouts(const ReadTimeouts& timeouts) = 0;
  virtual void PurgeReceive() = 0;
  virtual void PurgeTransmit() = 0;
  virtual void DrainOutput() = 0;

  virtual std::size_t Write(std::span<const std::uint8_t> bytes) = 0;
  virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
  virtual ReadEnd LastReadEnd() const = 0;
  virtual bool CheckLine() = 0;
  virtual bool MayComeInBursts() const { return false; }
};

}  // namespace port
