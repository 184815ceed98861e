#include "link/command_frame.h"

#include "link/command_table.h"

namespace devlink {

TCommandFrame::TCommandFrame(std::uint8_t address, std::string_view letters,
                             std::string_view payload) {
  bytes_.reserve(kSyncLength + 1 + letters.size() + payload.size());
  bytes_.assign(kSyncLength, kSyncByte);
  bytes_.push_back(address);
  bytes_.insert(bytes_.end(), letters.begin(), letters.end());
  bytes_.insert(bytes_.end(), payload.begin(), payload.end());
}

}  // namespace devlink
