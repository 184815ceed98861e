#include "bus/search_reply.h"

#include <algorithm>

#include "bus/device_entry.h"

namespace bus {

std::vector<std::string> SearchReplyEntries(std::span<const std::uint8_t> received) {
  const std::size_t count = std::min(received.size(), kSearchReplyLength) / kEntryLength;
  std::vector<std::string> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    entries.push_back(ReplyText(received.subspan(i * kEntryLength, kEntryLength)));
  return entries;
}

}  // namespace bus
