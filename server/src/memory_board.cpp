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

std::optional<MemoryBoard::NameKey> MemoryBoard::indexKey(const std::string& imei) const {
  auto found = records_.find(imei);
  if (found == records_.end()) return std::nullopt;
  const Record& record = found->second;
  if (ranking_ == Ranking::VerifiedOnly && !verified(imei, record.score)) return std::nullopt;
  return NameKey{foldName(record.name), Order{record.score, record.reached}};
}

void MemoryBoard::reindex(const std::string& imei, const std::optional<NameKey>& before) {
  if (before) names_.erase(*before);
  if (auto after = indexKey(imei)) names_.insert({*after, imei});
}

void MemoryBoard::put(const std::string& imei, const Record& record) {
  std::unique_lock lock(mutex_);
  std::optional<NameKey> indexed = indexKey(imei);
  auto [where, inserted] = records_.try_emplace(imei, record);
  if (!inserted) {
    Order old{where->second.score, where->second.reached};
    order_.erase(old);
    verifiedOrder_.erase(old);
    where->second = record;
  }
  order_.insert({Order{record.score, record.reached}, imei});
  placeVerified(imei, record);
  reindex(imei, indexed);
  ++version_;
}

void MemoryBoard::prove(const std::string& imei, int64_t score) {
  std::unique_lock lock(mutex_);
  std::optional<NameKey> indexed = indexKey(imei);
  auto [where, inserted] = proven_.try_emplace(imei, score);
  if (!inserted && where->second >= score) return;
  where->second = score;
  if (auto found = records_.find(imei); found != records_.end()) placeVerified(imei, found->second);
  reindex(imei, indexed);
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
  // The names that begin with the search lie between the search itself and the first text
  // past all its continuations.
  std::string folded = foldName(search);
  std::string past = folded;
  while (!past.empty() && static_cast<unsigned char>(past.back()) == 0xFF) past.pop_back();
  const Order first{INT64_MAX, 0};
  size_t begin = names_.order_of_key({folded, first});
  size_t end = names_.size();
  if (!past.empty()) {
    past.back() = static_cast<char>(static_cast<unsigned char>(past.back()) + 1);
    end = names_.order_of_key({past, first});
  }
  page.total = static_cast<int64_t>(end - begin);
  if (offset >= end - begin) return page;
  for (auto at = names_.find_by_order(begin + offset); at != names_.end() && page.entries.size() < limit &&
                                                       begin + offset + page.entries.size() < end;
       ++at) {
    const Order& key = at->first.order;
    int64_t place = static_cast<int64_t>(order.order_of_key(key)) + 1;
    page.entries.push_back({place, records_.at(at->second).name, key.score, verified(at->second, key.score)});
  }
  return page;
}

}  // namespace rankd
