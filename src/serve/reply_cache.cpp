#include "serve/reply_cache.h"

#include <algorithm>

namespace serve {
namespace {

// What an allocation of `bytes` takes of the heap: glibc's malloc adds a
// word of its own and rounds to 16 bytes, 32 at least.
constexpr std::size_t Allocated(std::size_t bytes) {
  return std::max<std::size_t>(32, (bytes + sizeof(std::size_t) + 15) / 16 * 16);
}

// The heap a string holds: none while its text fits in the string itself.
std::size_t HeapOf(const std::string& text) {
  return text.capacity() > std::string().capacity() ? Allocated(text.capacity() + 1) : 0;
}

}  // namespace

// An entry's texts, and besides them its node in the list (the entry and
// two links), its node in the index (key view, place in the list, the next
// node and the hash) and the index's slot, and the reply's shared block (its
// counts and the string).
std::size_t ReplyCache::Cost(const Entry& entry) {
  constexpr std::size_t kBesides =
      Allocated(sizeof(Entry) + sizeof(void*) * 2) +
      Allocated(sizeof(std::string_view) + sizeof(void*) * 3) + sizeof(void*) +
      Allocated(sizeof(long) * 2 + sizeof(void*) + sizeof(std::string));
  return kBesides + HeapOf(entry.key_and_state) + HeapOf(*entry.reply);
}

std::shared_ptr<const std::string> ReplyCache::Find(const std::string& key,
                                                    const std::string& state) {
  const std::lock_guard lock(mutex_);
  const auto found = by_key_.find(key);
  if (found == by_key_.end() || found->second->State() != state) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->reply;
}

void ReplyCache::Keep(const std::string& key, const std::string& state,
                      std::shared_ptr<const std::string> reply) {
  Entry entry{key + state, key.size(), std::move(reply), 0};
  entry.cost = Cost(entry);
  const std::lock_guard lock(mutex_);
  if (const auto found = by_key_.find(key); found != by_key_.end()) Forget(found->second);
  if (entry.cost > most_bytes_ / 4) return;
  bytes_ += entry.cost;
  entries_.push_front(std::move(entry));
  by_key_.emplace(entries_.front().Key(), entries_.begin());
  while (bytes_ > most_bytes_) Forget(std::prev(entries_.end()));
}

std::size_t ReplyCache::Bytes() {
  const std::lock_guard lock(mutex_);
  return bytes_;
}

void ReplyCache::Forget(Entries::iterator entry) {
  bytes_ -= entry->cost;
  by_key_.erase(entry->Key());
  entries_.erase(entry);
}

}  // namespace serve
