/*
 * Keeps finished replies by query, for one board version at a time and within a bound of bytes.
 * Readers get shared ownership, so a reply lives on after put clears the map.
 */
#include "server/src/reply_cache.h"

#include <mutex>

namespace rankd {

std::shared_ptr<const std::string> ReplyCache::find(const std::string& version, const std::string& query) const {
  std::shared_lock lock(mutex_);
  if (version != version_) return nullptr;
  auto found = replies_.find(query);
  return found == replies_.end() ? nullptr : found->second;
}

void ReplyCache::put(const std::string& version, const std::string& query, std::shared_ptr<const std::string> reply) {
  const size_t size = query.size() + reply->size();
  std::unique_lock lock(mutex_);
  if (version != version_ || bytes_ + size > maxBytes_) {
    replies_.clear();
    bytes_ = 0;
    version_ = version;
  }
  if (size > maxBytes_) return;
  auto [where, added] = replies_.try_emplace(query, std::move(reply));
  // A query already held keeps its first reply, so its size is counted once.
  if (added) bytes_ += size;
}

size_t ReplyCache::bytes() const {
  std::shared_lock lock(mutex_);
  return bytes_;
}

}  // namespace rankd
