#include "collect/block_commits.h"

#include <utility>

namespace collect {

BlockCommits::BlockCommits(archive::Archive& archive)
    : archive_(archive), worker_([this] { Work(); }) {}

BlockCommits::~BlockCommits() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void BlockCommits::Push(archive::SeriesId series, std::vector<archive::Record> records,
                        const archive::Position& reached) {
  {
    std::lock_guard lock(mutex_);
    if (failure_) return;
    queue_.push_back({series, std::move(records), reached});
  }
  changed_.notify_all();
}

bool BlockCommits::Failed() {
  std::lock_guard lock(mutex_);
  return failure_ != nullptr;
}

void BlockCommits::Drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
  if (failure_) std::rethrow_exception(failure_);
}

std::uint64_t BlockCommits::Added() {
  std::lock_guard lock(mutex_);
  return added_;
}

void BlockCommits::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Whatever is queued is committed before the thread ends.
    if (queue_.empty()) return;
    Commit commit = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    std::uint64_t added = 0;
    std::exception_ptr failed;
    try {
      added = archive_.CommitBlocks(commit.series, commit.records, commit.reached);
    } catch (...) {
      failed = std::current_exception();
    }
    lock.lock();
    busy_ = false;
    added_ += added;
    if (failed) {
      failure_ = failed;
      queue_.clear();
    }
    changed_.notify_all();
  }
}

}  // namespace collect
