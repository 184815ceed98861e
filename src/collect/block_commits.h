// The commits of a series' blocks, made in order on a thread of their own,
// so that the readout goes on while a commit waits for the disk (a commit
// is synced to it). The archive is the queue's from a Push until Drain
// returns: its owner makes no other call on it meanwhile.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/archive.h"

namespace collect {

class BlockCommits {
 public:
  explicit BlockCommits(archive::Archive& archive);
  ~BlockCommits();
  BlockCommits(const BlockCommits&) = delete;
  BlockCommits& operator=(const BlockCommits&) = delete;

  // Queues the records of one block or more with the position they reach.
  void Push(archive::SeriesId series, std::vector<archive::Record> records,
            const archive::Position& reached);
  // A commit has failed; what is pushed after it is dropped.
  bool Failed();
  // Waits until every commit pushed is made. Throws the ArchiveError of a
  // failed commit.
  void Drain();
  // The records the commits made so far added.
  std::uint64_t Added();

 private:
  struct Commit {
    archive::SeriesId series;
    std::vector<archive::Record> records;
    archive::Position reached;
  };
  void Work();

  archive::Archive& archive_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Commit> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::uint64_t added_ = 0;
  std::exception_ptr failure_;
  std::thread worker_;
};

}  // namespace collect
