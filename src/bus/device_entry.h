// A device's entry in the search reply: 8 characters, the first a kind
// mark, the last two the device's address as hex digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace bus {

inline constexpr std::size_t kEntryLength = 8;
inline constexpr std::uint8_t kFixedAddress = 254;  // the "H" kind's address

// Characters 7 and 8 under the hex digit rule, or 254 for an "H" entry;
// nullopt (the operator sees "Error address") when a digit fails or the
// entry is shorter than 8 characters.
std::optional<std::uint8_t> EntryAddress(std::string_view entry);

// Whether `text` can name a device: exactly 8 characters, each a digit or
// an upper-case letter, as the devices' entries are written. Noise on a
// line (random bytes, a station echoing text) is no device.
bool IsDeviceEntry(std::string_view text);

// An "A" entry: choosing it only sets the address, no record is read.
constexpr bool SetsAddressOnly(std::string_view entry) {
  return !entry.empty() && entry.front() == 'A';
}

}  // namespace bus
