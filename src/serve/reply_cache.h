// Replies of the records API kept in memory, each with the state of the
// archive it was made from: a reply is given again only while the state
// asked with is the same, so a sync that adds records is seen at the next
// request. Bounded by the bytes of the replies kept; the one used least
// recently goes first. Shared by the server's threads.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace serve {

class ReplyCache {
 public:
  explicit ReplyCache(std::size_t most_bytes) : most_bytes_(most_bytes) {}

  // The reply kept for `key` if it was made at `state`; else none.
  std::shared_ptr<const std::string> Find(const std::string& key, const std::string& state);
  // Keeps `reply` for `key` made at `state`, in place of what was kept for
  // it; one of more than a quarter of the bytes is not kept.
  void Keep(const std::string& key, const std::string& state,
            std::shared_ptr<const std::string> reply);

 private:
  struct Entry {
    std::string key;
    std::string state;
    std::shared_ptr<const std::string> reply;
  };
  using Entries = std::list<Entry>;  // most recently used first
  void Forget(Entries::iterator entry);

  std::size_t most_bytes_;
  std::mutex mutex_;
  Entries entries_;
  std::unordered_map<std::string, Entries::iterator> by_key_;
  std::size_t bytes_ = 0;
};

}  // namespace serve
