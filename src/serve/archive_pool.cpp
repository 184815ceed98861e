#include "serve/archive_pool.h"

namespace serve {

namespace {

// An idle connection may be lent again while the archive's schema is the one
// it reads; one that cannot even tell is closed as well.
bool StillCurrent(const archive::Archive& archive) {
  try {
    return !archive.SchemaChanged();
  } catch (const archive::ArchiveError&) {
    return false;
  }
}

}  // namespace

ArchivePool::Lease::~Lease() {
  if (!archive_) return;
  const std::lock_guard lock(pool_.mutex_);
  pool_.idle_.push_back(std::move(archive_));
}

std::unique_ptr<archive::Archive> ArchivePool::TakeIdle() {
  const std::lock_guard lock(mutex_);
  if (idle_.empty()) return nullptr;
  auto archive = std::move(idle_.back());
  idle_.pop_back();
  return archive;
}

ArchivePool::Lease ArchivePool::Borrow() {
  bool pooled = false;
  return Borrow(&pooled);
}

ArchivePool::Lease ArchivePool::Borrow(bool* pooled) {
  if (pooled != nullptr) {
    *pooled = false;
    while (auto archive = TakeIdle()) {
      if (!StillCurrent(*archive)) continue;
      *pooled = true;
      return Lease(*this, std::move(archive));
    }
  }
  return Lease(*this, archive::OpenArchive(location_, {.access = archive::Access::kRead}));
}

}  // namespace serve
