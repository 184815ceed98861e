// Replies of the records API kept in memory, each with the state of the
// archive it was made from: a reply is given again only while the state
// asked with is the same, so a sync that adds records is seen at the next
// request. Bounded by every byte it holds (each entry's key, state and
// reply, and what the allocator and the containers take to keep it); the
// one used least recently goes first. Shared by the server's threads.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace serve {

class ReplyCache {
 public:
  explicit ReplyCache(std::size_t most_bytes) : most_bytes_(most_bytes) {}

  // The reply kept for `key` if it was made at `state`; else none.
  std::shared_ptr<const std::string> Find(const std::string& key, const std::string& state);
  // Keeps `reply` for `key` made at `state`, in place of what was kept for
  // it; one that costs more than a quarter of the bytes is not kept.
  void Keep(const std::string& key, const std::string& state,
            std::shared_ptr<const std::string> reply);
  // What the entries kept cost, at most the bytes it was made with.
  std::size_t Bytes();

 private:
  struct Entry {
    std::string key_and_state;  // one allocation for both
    std::size_t key_size = 0;
    std::shared_ptr<const std::string> reply;
    std::size_t cost = 0;
    std::string_view Key() const { return std::string_view(key_and_state).substr(0, key_size); }
    std::string_view State() const { return std::string_view(key_and_state).substr(key_size); }
  };
  using Entries = std::list<Entry>;  // most recently used first
  static std::size_t Cost(const Entry& entry);
  void Forget(Entries::iterator entry);

  std::size_t most_bytes_;
  std::mutex mutex_;
  Entries entries_;
  // Keyed by a view of the entry's own key: the key is held once.
  std::unordered_map<std::string_view, Entries::iterator> by_key_;
  std::size_t bytes_ = 0;
};

}  // namespace serve
