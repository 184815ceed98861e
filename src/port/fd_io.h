// Reading, writing and draining a descriptor as the SerialPort seam says,
// for the ports that have one: the serial device and the TCP line.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "port/serial_port.h"

namespace port {

struct IoResult {
  std::size_t count = 0;
  bool gone = false;  // end of file or an error: the line is gone, count is 0
  ReadEnd end = ReadEnd::full;  // of a read
};

// A read of `buffer.size()` bytes that ends as `timeouts` say.
IoResult ReadWithTimeouts(int fd, std::span<std::uint8_t> buffer, const ReadTimeouts& timeouts);

// Writes every byte through `write_some`, waiting at most a second at a time
// for room. A line that stays full reports 0 taken, and is not gone.
using WriteSome = ssize_t (*)(int fd, const void* data, std::size_t size);
IoResult WriteAll(int fd, std::span<const std::uint8_t> bytes, WriteSome write_some);

// True when `fd` reports a hang-up or an error now (poll's POLLHUP,
// POLLERR, POLLNVAL; POLLRDHUP for a connection the far side closed).
bool HungUp(int fd);

// Waits until the output queue of `fd` (TIOCOUTQ, SIOCOUTQ on a socket) is
// empty, at most for the line time of what is queued at kLineBaud plus
// `margin_us`, so that a stalled line cannot hold the program.
void DrainQueue(int fd, std::int64_t margin_us);

}  // namespace port
