#include "server/src/memory_board.h"

#include <mutex>

#include "server/src/replies.h"

namespace rankd {

bool MemoryBoard::verified(const std::string& imei, int64_t score) const {
  auto found = proven_.find(imei);
  return found != proven_.end() && found->second == score;
}

void MemoryBoard::placeVerified(const std::string& imei, const Record& record) {
  Order key{record.score, record.reached};
  verifiedOrder_.erase(key);
  if (verified(imei, record.score)) verifiedOrder_.insert({key, imei});
}

void MemoryBoard::put(const std::string& imei, const Record& record) {
  std::unique_lock lock(mutex_);
  auto [where, inserted] = records_.try_emplace(imei, record);
  if (!inserted) {
    Order old{where->second.score, where->second.reached};
    order_.erase(old);
    verifiedOrder_.erase(old);
    where->second = record;
  }
  order_.insert({Order{record.score, record.reached}, imei});
  placeVerified(imei, record);
  ++version_;
}

void MemoryBoard::prove(const std::string& imei, int64_t score) {
  std::unique_lock lock(mutex_);
  auto [where, inserted] = proven_.try_emplace(imei, score);
  if (!inserted && where->second >= score) return;
  where->second = score;
  if (auto found = records_.find(imei); found != records_.end()) placeVerified(imei, found->second);
  ++version_;
}

std::optional<Record> MemoryBoard::find(const std::string& imei) const {
  std::shared_lock lock(mutex_);
  auto found = records_.find(imei);
  if (found == records_.end()) return std::nullopt;
  return found->second;
}

std::optional<int64_t> MemoryBoard::proven(const std::string& imei) const {
  std::shared_lock lock(mutex_);
  auto found = proven_.find(imei);
  if (found == proven_.end()) return std::nullopt;
  return found->second;
}

size_t MemoryBoard::size() const {
  std::shared_lock lock(mutex_);
  return ranked().size();
}

BoardEntry MemoryBoard::entryAt(Tree::const_iterator at, int64_t place) const {
  return {place, records_.at(at->second).name, at->first.score, verified(at->second, at->first.score)};
}

RankAnswer MemoryBoard::rank(std::string_view imei, size_t count) const {
  RankAnswer answer;
  std::shared_lock lock(mutex_);
  const Tree& order = ranked();
  {
    std::lock_guard cache(cacheMutex_);
    if (topCache_ && cacheVersion_ == version_ && cacheCount_ == count) answer.topJson = topCache_;
  }
  if (!answer.topJson) {
    std::vector<BoardEntry> top;
    int64_t place = 1;
    for (auto at = order.begin(); at != order.end() && top.size() < count; ++at) top.push_back(entryAt(at, place++));
    answer.topJson = std::make_shared<const std::string>(topTenJson(top));
    std::lock_guard cache(cacheMutex_);
    topCache_ = answer.topJson;
    cacheVersion_ = version_;
    cacheCount_ = count;
  }
  auto found = records_.find(std::string(imei));
  if (found != records_.end()) {
    Order key{found->second.score, found->second.reached};
    if (&order == &order_ || order.find(key) != order.end())
      answer.place = static_cast<int64_t>(order.order_of_key(key)) + 1;
  }
  return answer;
}

TopPage MemoryBoard::top(size_t offset, size_t limit, std::string_view search) const {
  TopPage page;
  std::shared_lock lock(mutex_);
  const Tree& order = ranked();
  if (search.empty()) {
    page.total = static_cast<int64_t>(order.size());
    if (offset >= order.size()) return page;
    auto at = order.find_by_order(offset);
    for (int64_t place = static_cast<int64_t>(offset) + 1; at != order.end() && page.entries.size() < limit; ++at)
      page.entries.push_back(entryAt(at, place++));
    return page;
  }
  int64_t place = 1;
  for (auto at = order.begin(); at != order.end(); ++at, ++place) {
    const std::string& name = records_.at(at->second).name;
    if (!nameMatches(name, search)) continue;
    if (static_cast<size_t>(page.total) >= offset && page.entries.size() < limit)
      page.entries.push_back(entryAt(at, place));
    ++page.total;
  }
  return page;
}

}  // namespace rankd
