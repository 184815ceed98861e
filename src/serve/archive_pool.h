// Read-only connections to one archive for the server's threads: an
// Archive is one connection for one thread at a time, so each request
// borrows one, and one that failed is dropped rather than lent again. A
// connection opened before a writer upgraded the archive's schema would
// read it as it was: it is closed, and the request gets a new one.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace serve {

class ArchivePool {
 public:
  explicit ArchivePool(std::string location) : location_(std::move(location)) {}

  class Lease {
   public:
    Lease(ArchivePool& pool, std::unique_ptr<archive::Archive> archive)
        : pool_(pool), archive_(std::move(archive)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();
    archive::Archive& operator*() const { return *archive_; }
    archive::Archive* operator->() const { return archive_.get(); }
    // The connection failed: it is closed instead of lent again.
    void Drop() { archive_.reset(); }

   private:
    ArchivePool& pool_;
    std::unique_ptr<archive::Archive> archive_;
  };

  // An idle connection that reads the archive's schema as it is, or a new
  // one; throws the ArchiveError of opening.
  Lease Borrow();

  // `read(archive)` on a borrowed connection. A pooled one found lost (the
  // database server restarted since it was lent last) is dropped and `read`
  // runs once more on a new connection: it only reads, so running it again
  // changes nothing. Any other failure, or a new one lost, is thrown.
  template <class Read>
  auto Use(const Read& read) {
    bool pooled = false;
    {
      Lease lease = Borrow(&pooled);
      try {
        return read(*lease);
      } catch (const archive::ArchiveError& error) {
        lease.Drop();
        if (!pooled || error.cause() != archive::ArchiveError::Cause::kCannotOpen) throw;
      }
    }
    Lease fresh = Borrow(nullptr);
    try {
      return read(*fresh);
    } catch (const archive::ArchiveError&) {
      fresh.Drop();
      throw;
    }
  }

 private:
  // `pooled` (where given) tells whether it was idle in the pool; without
  // it, always a new one.
  Lease Borrow(bool* pooled);
  std::unique_ptr<archive::Archive> TakeIdle();

  std::string location_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<archive::Archive>> idle_;
};

}  // namespace serve
