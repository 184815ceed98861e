#include "serve/reply_cache.h"

namespace serve {

std::shared_ptr<const std::string> ReplyCache::Find(const std::string& key,
                                                    const std::string& state) {
  const std::lock_guard lock(mutex_);
  const auto found = by_key_.find(key);
  if (found == by_key_.end() || found->second->state != state) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->reply;
}

void ReplyCache::Keep(const std::string& key, const std::string& state,
                      std::shared_ptr<const std::string> reply) {
  const std::lock_guard lock(mutex_);
  if (const auto found = by_key_.find(key); found != by_key_.end()) Forget(found->second);
  if (reply->size() > most_bytes_ / 4) return;
  bytes_ += reply->size();
  entries_.push_front({key, state, std::move(reply)});
  by_key_.emplace(key, entries_.begin());
  while (bytes_ > most_bytes_) Forget(std::prev(entries_.end()));
}

void ReplyCache::Forget(Entries::iterator entry) {
  bytes_ -= entry->reply->size();
  by_key_.erase(entry->key);
  entries_.erase(entry);
}

}  // namespace serve
