#include "serve/download_space.h"

namespace serve {

bool DownloadSpace::Share::Grow(std::uint64_t bytes) {
  if (!refused_ && space_.Take(bytes)) {
    bytes_ += bytes;
    return true;
  }
  refused_ = true;
  return false;
}

void DownloadSpace::Share::Settle(std::uint64_t bytes) {
  space_.Force(bytes_, bytes);
  bytes_ = bytes;
}

bool DownloadSpace::Take(std::uint64_t bytes) {
  const std::lock_guard lock(mutex_);
  if (held_ > limit_ || bytes > limit_ - held_) return false;
  held_ += bytes;
  return true;
}

// The written file is there whatever it was given: it counts as it is.
void DownloadSpace::Force(std::uint64_t held_before, std::uint64_t held_now) {
  const std::lock_guard lock(mutex_);
  held_ = held_ - held_before + held_now;
}

void DownloadSpace::GiveBack(std::uint64_t bytes) {
  const std::lock_guard lock(mutex_);
  held_ -= bytes;
}

}  // namespace serve
