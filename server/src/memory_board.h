// The board held in memory as an order-statistic tree: a device's place and any page of the
// board are found in logarithmic time. SqliteStore keeps it as the readable copy of what is
// durable in its file.
#pragma once

#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/src/store.h"

namespace rankd {

struct Record {
  std::string name;
  int64_t score = 0;
  uint64_t reached = 0;  // when the score was first reached, as an increasing sequence number
};

class MemoryBoard {
 public:
  explicit MemoryBoard(Ranking ranking = Ranking::All) : ranking_(ranking) {}
  // Puts or replaces a device's record.
  void put(const std::string& imei, const Record& record);
  // Keeps the device's proven score when it beats the one kept.
  void prove(const std::string& imei, int64_t score);
  std::optional<Record> find(const std::string& imei) const;
  std::optional<int64_t> proven(const std::string& imei) const;
  // By the board's ranking.
  RankAnswer rank(std::string_view imei, size_t count) const;
  TopPage top(size_t offset, size_t limit, std::string_view search) const;
  size_t size() const;

 private:
  struct Order {
    int64_t score;
    uint64_t reached;
    bool operator<(const Order& other) const {
      return score != other.score ? score > other.score : reached < other.reached;
    }
  };
  using Tree = __gnu_pbds::tree<Order, std::string, std::less<Order>, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;

  // The index of names for searches: the ranked records by folded name, then by board order.
  struct NameKey {
    std::string folded;
    Order order;
    bool operator<(const NameKey& other) const {
      return folded != other.folded ? folded < other.folded : order < other.order;
    }
  };
  using NameIndex = __gnu_pbds::tree<NameKey, std::string, std::less<NameKey>, __gnu_pbds::rb_tree_tag,
                                     __gnu_pbds::tree_order_statistics_node_update>;
  // The device's key in the name index while its record is ranked.
  std::optional<NameKey> indexKey(const std::string& imei) const;
  void reindex(const std::string& imei, const std::optional<NameKey>& before);

  BoardEntry entryAt(Tree::const_iterator at, int64_t place) const;
  bool verified(const std::string& imei, int64_t score) const;
  // Puts the record into the verified order, or takes it out, as its proof stands.
  void placeVerified(const std::string& imei, const Record& record);
  const Tree& ranked() const { return ranking_ == Ranking::All ? order_ : verifiedOrder_; }

  mutable std::shared_mutex mutex_;
  uint64_t version_ = 0;  // counts the changes
  // The JSON of the first records as of a version: most rank queries find it ready.
  mutable std::mutex cacheMutex_;
  mutable std::shared_ptr<const std::string> topCache_;
  mutable uint64_t cacheVersion_ = 0;
  mutable size_t cacheCount_ = 0;
  Ranking ranking_;
  Tree order_;
  Tree verifiedOrder_;  // the verified records only
  NameIndex names_;     // of the ranked records
  std::unordered_map<std::string, Record> records_;
  std::unordered_map<std::string, int64_t> proven_;
};

}  // namespace rankd
