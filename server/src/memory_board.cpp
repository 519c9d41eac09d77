/*
 * Keeps each device's record in a hash map and the same devices in a tree sorted by score, the
 * earlier one first on a tie. put() changes both under the exclusive lock and raises version_;
 * readers share the lock. rank() reuses the JSON of the top records until the version or the count
 * changes.
 */
#include "server/src/memory_board.h"

#include <mutex>

#include "server/src/replies.h"

namespace rankd {

void MemoryBoard::put(const std::string& imei, const Record& record) {
  std::unique_lock lock(mutex_);
  auto [where, inserted] = records_.try_emplace(imei, record);
  if (!inserted) {
    // The old tree key is built from the old record, so it must be erased before the record is
    // overwritten.
    order_.erase(Order{where->second.score, where->second.reached});
    where->second = record;
  }
  order_.insert({Order{record.score, record.reached}, imei});
  ++version_;
}

std::optional<Record> MemoryBoard::find(const std::string& imei) const {
  std::shared_lock lock(mutex_);
  auto found = records_.find(imei);
  if (found == records_.end()) return std::nullopt;
  return found->second;
}

size_t MemoryBoard::size() const {
  std::shared_lock lock(mutex_);
  return records_.size();
}

// The caller must hold mutex_.
BoardEntry MemoryBoard::entryAt(Tree::const_iterator at, int64_t place) const {
  return {place, records_.at(at->second).name, at->first.score};
}

RankAnswer MemoryBoard::rank(std::string_view imei, size_t count) const {
  RankAnswer answer;
  std::shared_lock lock(mutex_);
  {
    std::lock_guard cache(cacheMutex_);
    // version_ cannot change here, as put() needs the exclusive lock.
    if (topCache_ && cacheVersion_ == version_ && cacheCount_ == count) answer.topJson = topCache_;
  }
  if (!answer.topJson) {
    std::vector<BoardEntry> top;
    int64_t place = 1;
    for (auto at = order_.begin(); at != order_.end() && top.size() < count; ++at) top.push_back(entryAt(at, place++));
    answer.topJson = std::make_shared<const std::string>(topTenJson(top));
    std::lock_guard cache(cacheMutex_);
    topCache_ = answer.topJson;
    cacheVersion_ = version_;
    cacheCount_ = count;
  }
  auto found = records_.find(std::string(imei));
  if (found != records_.end())
    answer.place = static_cast<int64_t>(order_.order_of_key(Order{found->second.score, found->second.reached})) + 1;
  return answer;
}

TopPage MemoryBoard::top(size_t offset, size_t limit, std::string_view search) const {
  TopPage page;
  std::shared_lock lock(mutex_);
  if (search.empty()) {
    page.total = static_cast<int64_t>(order_.size());
    if (offset >= order_.size()) return page;
    auto at = order_.find_by_order(offset);
    for (int64_t place = static_cast<int64_t>(offset) + 1; at != order_.end() && page.entries.size() < limit; ++at)
      page.entries.push_back(entryAt(at, place++));
    return page;
  }
  int64_t place = 1;
  for (auto at = order_.begin(); at != order_.end(); ++at, ++place) {
    const std::string& name = records_.at(at->second).name;
    if (!nameMatches(name, search)) continue;
    // total counts the matches so far: with offset 2 and limit 2 the third and fourth are kept,
    // and the loop goes on for the full total. Places stay those of the whole board.
    if (static_cast<size_t>(page.total) >= offset && page.entries.size() < limit)
      page.entries.push_back({place, name, at->first.score});
    ++page.total;
  }
  return page;
}

}  // namespace rankd
