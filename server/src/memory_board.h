// The board held in memory, compactly: a device's place and any page of the board are found in
// logarithmic time. SqliteStore keeps it as the readable copy of what is durable in its file.
//
// Each device has a slot of 48 bytes in an array that only grows: its id (the 32 hex digits as
// 16 bytes), its best score and when it was reached, its proven score, and where its name lies
// in one arena of names. An open-addressing table of slot numbers finds a device's slot; the
// board's order, the verified records' order and the index of names for searches are
// SlotOrders of slot numbers, compared through the slots. About 75 bytes a record in all. The ids
// of the games kept for proven scores lie beside, one after the other, found from the slot's
// number through a table of their places: 20 bytes a kept game and 4 a slot, once any is kept.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/src/slot_order.h"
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
  void put(std::string_view imei, const Record& record);
  // Keeps the device's proven score when it beats the one kept, with the game that proved it
  // (replacing the one kept); a game of the proven score itself is kept only when none is
  // (replacesKeptGame).
  void prove(std::string_view imei, int64_t score, const std::optional<GameId>& game = std::nullopt);
  // A store's start: load() and loadProven() take records as put() and prove() do, but leave
  // the orders to finishLoading(), which sorts them at once (a million records in a fraction of
  // a second, where keeping the orders as each comes would take seconds). load() takes each
  // device once (as a table keyed by device gives them), before any loadProven(); reserve()
  // makes room for that many records first. put() and prove() finish the loading themselves;
  // the reads expect it finished.
  void reserve(size_t records);
  void load(std::string_view imei, std::string_view name, int64_t score, uint64_t reached);
  void loadProven(std::string_view imei, int64_t score, const std::optional<GameId>& game = std::nullopt);
  void finishLoading();

  std::optional<Record> find(std::string_view imei) const;
  std::optional<int64_t> proven(std::string_view imei) const;
  // The id of the game kept for the device's proven score.
  std::optional<GameId> keptGame(std::string_view imei) const;
  // By the board's ranking.
  RankAnswer rank(std::string_view imei, size_t count) const;
  TopPage top(size_t offset, size_t limit, std::string_view search) const;
  size_t size() const;
  // Counts the changes of what rank() and top() answer.
  uint64_t version() const;

 private:
  static constexpr uint32_t kNoSlot = UINT32_MAX;
  static constexpr size_t kChunkBits = 16;  // slots are kept in chunks of 65536: growing copies none
  struct Slot {
    // The device id's 32 lowercase hex digits as 16 bytes; for an id of any other form (none
    // the server takes), its index in otherIds_, with kOtherId set.
    std::array<uint8_t, 16> id{};
    int64_t score = 0;
    uint64_t reached = 0;
    int64_t proven = 0;
    uint32_t nameAt = 0;  // in names_
    uint16_t nameSize = 0;
    uint8_t flags = 0;
  };
  static constexpr uint8_t kHasRecord = 1, kHasProven = 2, kOtherId = 4;

  Slot& slot(uint32_t n) { return chunks_[n >> kChunkBits][n & ((1u << kChunkBits) - 1)]; }
  const Slot& slot(uint32_t n) const { return chunks_[n >> kChunkBits][n & ((1u << kChunkBits) - 1)]; }
  std::string_view nameOf(const Slot& s) const { return {names_.data() + s.nameAt, s.nameSize}; }
  void setName(Slot& s, std::string_view name);
  bool verified(const Slot& s) const {
    return (s.flags & kHasRecord) && (s.flags & kHasProven) && s.proven == s.score;
  }
  bool ranks(const Slot& s) const {
    return (s.flags & kHasRecord) && (ranking_ == Ranking::All || verified(s));
  }

  // The slot of a device, or kNoSlot; slotFor makes one when there is none.
  uint32_t findSlot(std::string_view imei) const;
  uint32_t slotFor(std::string_view imei);
  uint32_t addSlot(std::string_view imei);
  bool sameDevice(const Slot& s, std::string_view imei, const std::array<uint8_t, 16>& id, bool canonical) const;
  uint64_t hashOf(const Slot& s) const;
  void growTable();

  // The board's order (score falling, then who reached it first, then the slot), and the
  // index of names (folded name, then the board's order).
  bool boardLess(uint32_t a, uint32_t b) const;
  bool nameLess(uint32_t a, uint32_t b) const;
  // Takes the slot out of every order it is in, or puts it into every order it belongs in:
  // around any change of what it is ordered by.
  void unplace(uint32_t n);
  void place(uint32_t n);
  void finishLoadingLocked();
  BoardEntry entryOf(uint32_t n, int64_t place) const;
  const SlotOrder& ranked() const { return ranking_ == Ranking::All ? order_ : verifiedOrder_; }

  mutable std::shared_mutex mutex_;
  uint64_t version_ = 0;  // counts the changes
  // The JSON of the first records as of a version: most rank queries find it ready.
  mutable std::mutex cacheMutex_;
  mutable std::shared_ptr<const std::string> topCache_;
  mutable uint64_t cacheVersion_ = 0;
  mutable size_t cacheCount_ = 0;
  Ranking ranking_;
  bool loading_ = false;

  std::vector<std::unique_ptr<Slot[]>> chunks_;
  uint32_t slots_ = 0;
  std::vector<uint32_t> table_;  // slot numbers by hash, kNoSlot where empty; a power of two long
  std::vector<char> names_;      // every slot's name, one after the other
  size_t namesUnused_ = 0;       // bytes of names replaced since names_ was last compacted
  std::vector<std::string> otherIds_;

  SlotOrder order_;
  SlotOrder verifiedOrder_;  // the verified records only
  SlotOrder nameIndex_;      // of the ranked records
  // The game kept for a slot's proven score: its place in games_, or kNoGame. gameAt_ is only as
  // long as the highest slot that had one; games_ holds each kept game once, with its slot (to
  // move the last one into the place of one that goes).
  static constexpr uint32_t kNoGame = UINT32_MAX;
  struct KeptId {
    uint32_t slot;
    GameId id;
  };
  const GameId* gameOf(uint32_t n) const;
  void setGame(uint32_t n, const std::optional<GameId>& game);
  std::vector<uint32_t> gameAt_;
  std::vector<KeptId> games_;
};

}  // namespace rankd
