// The texts of deferred replies: the reply as text, and the devices'
// entries of a search reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/timed_read.h"

namespace bus {

inline constexpr std::size_t kSearchReplyLength = 256;  // at most 32 entries

// The received bytes up to the first NUL.
using devlink::ReplyText;

// One entry for each whole group of 8 received bytes, each up to its first
// NUL; bytes after the last whole group are ignored. Answers that overlap
// on the bus are taken as they came.
std::vector<std::string> SearchReplyEntries(std::span<const std::uint8_t> received);

}  // namespace bus
