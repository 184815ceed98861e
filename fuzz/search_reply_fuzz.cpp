// The search reply: its text, its entries and each entry's address.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "bus/device_entry.h"
#include "bus/search_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> received(data, size);
  if (bus::ReplyText(received).size() > size) std::abort();
  const auto entries = bus::SearchReplyEntries(received);
  // The division drops a partial entry at the end, and bytes past kSearchReplyLength add no entry.
  if (entries.size() != std::min(size, bus::kSearchReplyLength) / bus::kEntryLength) std::abort();
  for (const std::string& entry : entries) {
    if (entry.size() > bus::kEntryLength) std::abort();
    bus::EntryAddress(entry);
    bus::SetsAddressOnly(entry);
  }
  // The raw input goes to the address reader too, so it also meets texts longer than kEntryLength,
  // which the loop above rules out for entries.
  bus::EntryAddress(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
