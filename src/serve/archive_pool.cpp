#include "serve/archive_pool.h"

namespace serve {

ArchivePool::Lease::~Lease() {
  if (!archive_) return;
  const std::lock_guard lock(pool_.mutex_);
  pool_.idle_.push_back(std::move(archive_));
}

ArchivePool::Lease ArchivePool::Borrow() {
  bool pooled = false;
  return Borrow(&pooled);
}

ArchivePool::Lease ArchivePool::Borrow(bool* pooled) {
  if (pooled != nullptr) {
    const std::lock_guard lock(mutex_);
    *pooled = !idle_.empty();
    if (*pooled) {
      auto archive = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(archive));
    }
  }
  return Lease(*this, archive::OpenArchive(location_, {.access = archive::Access::kRead}));
}

}  // namespace serve
