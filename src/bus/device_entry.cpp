#include "bus/device_entry.h"

#include <algorithm>

#include "link/hex_codec.h"

namespace bus {

std::optional<std::uint8_t> EntryAddress(std::string_view entry) {
  if (entry.size() < kEntryLength) return std::nullopt;
  const auto high = devlink::HexDigit(static_cast<std::uint8_t>(entry[6]));
  const auto low = devlink::HexDigit(static_cast<std::uint8_t>(entry[7]));
  if (!high || !low) return std::nullopt;
  if (entry.front() == 'H') return kFixedAddress;
  return static_cast<std::uint8_t>(*high * 16 + *low);
}

bool IsDeviceEntry(std::string_view text) {
  return text.size() == kEntryLength && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
         });
}

}  // namespace bus
