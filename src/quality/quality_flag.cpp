#include "quality/quality_flag.h"

namespace quality {

namespace {

// The table's rows stand in the order of the bits, which RowOf relies on.
constexpr bool InBitOrder() {
  for (std::size_t i = 0; i < kFlags.size(); ++i)
    if (static_cast<std::size_t>(kFlags[i].flag) != i) return false;
  return true;
}
static_assert(InBitOrder());
static_assert(kFlags.size() <= sizeof(Flags) * 8);

}  // namespace

const FlagRow& RowOf(Flag flag) { return kFlags[static_cast<std::size_t>(flag)]; }

}  // namespace quality
