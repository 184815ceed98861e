// The reply that the timer event of Timer3 reads later: how many bytes, and
// whether it answers a search.
#pragma once

#include <cstdint>

namespace bus {

struct TDeferredReply {
  std::uint32_t ExpectedLength = 0;
  bool SearchPending = false;
};

}  // namespace bus
