// The timed read: the request's frame as a plain send, the command's wait,
// then one read of its reply length. A fixed-length reply either came whole
// and decoded, or says why not; the caller turns that into controls and
// messages.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/command_table.h"
#include "link/device_link.h"
#include "link/outcome.h"

namespace devlink {

// A reply's outcome from its byte count alone: ok when `expected` came.
constexpr Outcome LengthOutcome(std::uint32_t received, std::uint32_t expected) {
  if (received == 0) return Outcome::no_answer;
  return received < expected ? Outcome::short_reply : Outcome::ok;
}

// A reply's outcome on `link` from its byte count: line_gone when the port
// found the line gone under the read (the device unplugged, the far side
// hung up), else as LengthOutcome tells it.
Outcome ReplyOutcome(const TDeviceLink& link, std::uint32_t received, std::uint32_t expected);

// A reply's text: the received bytes up to the first NUL.
std::string ReplyText(std::span<const std::uint8_t> received);

// The byte counts of one exchange, for the status bar.
struct TExchangeCounts {
  std::uint32_t Sent = 0;      // bytes of the request written
  std::uint32_t Received = 0;  // bytes of the reply read
};

// Plain send of the frame of `letters` at the link's address, the
// command's wait, then a read of up to its reply length into `into` (at
// least that long).
TExchangeCounts TimedRead(TDeviceLink& link, std::string_view letters,
                          std::span<std::uint8_t> into);

// A timed read whose reply decodes into a `T`.
template <typename T>
struct TReadResult {
  Outcome Status = Outcome::no_answer;
  std::optional<T> Value;  // set exactly when Status is ok
  TExchangeCounts Counts;
};

// The timed read of `letters`, its whole reply handed to `decode`
// (std::optional<T>(std::span<const std::uint8_t>), nullopt for a
// character that fails the digit rule). A reply that came short is never
// decoded.
template <typename T, typename Decode>
TReadResult<T> ReadDecoded(TDeviceLink& link, std::string_view letters, Decode&& decode) {
  const std::uint32_t expected = Command(letters).reply_length;
  std::vector<std::uint8_t> reply(expected);
  TReadResult<T> result;
  result.Counts = TimedRead(link, letters, reply);
  result.Status = ReplyOutcome(link, result.Counts.Received, expected);
  if (result.Status != Outcome::ok) return result;
  result.Value = decode(std::span<const std::uint8_t>(reply));
  if (!result.Value) result.Status = Outcome::garbled_reply;
  return result;
}

}  // namespace devlink
