/*
 * Keeps each device's record, proven score and kept game in memory and answers rank, page and
 * name-prefix queries. A device is a slot number, found through a hash table; the board orders and
 * the name index hold slot numbers and compare them through the slots' current values. So whatever
 * they compare may change only between unplace() and place(). Loading skips the orders and fills
 * slots alone; finishLoading(), or the first put() or prove(), then sorts everything at once.
 * Writers hold mutex_ alone and readers share it, while version_ tells rank() when its cached top
 * list is stale.
 */
#include "server/src/memory_board.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "server/src/replies.h"

namespace rankd {

namespace {

// A name's bytes in the order searches compare them: ASCII letters without case, every byte
// unsigned (as std::string compares, and as Redis compares its name index).
unsigned char folded(char c) {
  return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}
// Gives -1, 0 or 1. When one text begins the other, the shorter comes first: "Ab" before "abc",
// while "AB" and "ab" compare equal and leave the caller to break the tie.
int foldedCompare(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i)
    if (unsigned char x = folded(a[i]), y = folded(b[i]); x != y) return x < y ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The value of each lowercase hex digit, 0xFF for any other byte.
constexpr std::array<uint8_t, 256> kHexValues = [] {
  std::array<uint8_t, 256> values{};
  values.fill(0xFF);
  for (int c = 0; c < 10; ++c) values['0' + c] = static_cast<uint8_t>(c);
  for (int c = 0; c < 6; ++c) values['a' + c] = static_cast<uint8_t>(10 + c);
  return values;
}();
// The id's 32 lowercase hex digits as 16 bytes; false for an id of any other form.
bool parseId(std::string_view imei, std::array<uint8_t, 16>& id) {
  if (imei.size() != 32) return false;
  uint8_t bad = 0;
  for (size_t i = 0; i < 16; ++i) {
    const uint8_t high = kHexValues[static_cast<unsigned char>(imei[2 * i])];
    const uint8_t low = kHexValues[static_cast<unsigned char>(imei[2 * i + 1])];
    // A digit's value is at most 0x0F, so a high bit can come only from the 0xFF of a byte that is
    // no digit. The loop runs on regardless, so a rejected id may leave bytes in `id`.
    bad |= (high | low) & 0xF0;
    id[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return bad == 0;
}

uint64_t mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}
uint64_t hashOfId(const std::array<uint8_t, 16>& id) {
  uint64_t low, high;
  std::memcpy(&low, id.data(), 8);
  std::memcpy(&high, id.data() + 8, 8);
  // Mixing one half before joining it to the other keeps ids with swapped halves apart. The result
  // depends on the host's byte order, which is harmless as it stays in memory.
  return mix(low ^ mix(high));
}

}  // namespace

uint64_t MemoryBoard::hashOf(const Slot& s) const {
  // For an id of another form the slot's id bytes hold an index into otherIds_, so the text itself
  // is hashed. This must equal the hash findSlot() takes from the text, or the slot would not be
  // found again.
  if (s.flags & kOtherId) {
    uint32_t index;
    std::memcpy(&index, s.id.data(), sizeof index);
    return mix(std::hash<std::string_view>{}(otherIds_[index]));
  }
  return hashOfId(s.id);
}

bool MemoryBoard::sameDevice(const Slot& s, std::string_view imei, const std::array<uint8_t, 16>& id,
                             bool canonical) const {
  // The flag is tested as well as the bytes: an index stored in a slot's id could otherwise match
  // the bytes of a real hexadecimal id.
  if (canonical) return !(s.flags & kOtherId) && s.id == id;
  if (!(s.flags & kOtherId)) return false;
  uint32_t index;
  std::memcpy(&index, s.id.data(), sizeof index);
  return otherIds_[index] == imei;
}

uint32_t MemoryBoard::findSlot(std::string_view imei) const {
  if (table_.empty()) return kNoSlot;
  std::array<uint8_t, 16> id{};
  const bool canonical = parseId(imei, id);
  const size_t mask = table_.size() - 1;
  // Probes place by place, wrapping round through the mask, which needs a table size that is a
  // power of two. An empty place proves the id absent, because slots are never taken out of the
  // table; addSlot() keeps places empty, so the loop ends.
  for (size_t at = (canonical ? hashOfId(id) : mix(std::hash<std::string_view>{}(imei))) & mask;; at = (at + 1) & mask) {
    const uint32_t n = table_[at];
    if (n == kNoSlot || sameDevice(slot(n), imei, id, canonical)) return n;
  }
}

void MemoryBoard::growTable() {
  std::vector<uint32_t> grown(table_.empty() ? 1024 : table_.size() * 2, kNoSlot);
  const size_t mask = grown.size() - 1;
  // Slots keep their numbers and only their places are worked out anew. No ids are compared, since
  // every slot goes in once.
  for (uint32_t n = 0; n < slots_; ++n) {
    size_t at = hashOf(slot(n)) & mask;
    while (grown[at] != kNoSlot) at = (at + 1) & mask;
    grown[at] = n;
  }
  table_.swap(grown);
}

uint32_t MemoryBoard::slotFor(std::string_view imei) {
  if (uint32_t n = findSlot(imei); n != kNoSlot) return n;
  return addSlot(imei);
}

void MemoryBoard::reserve(size_t records) {
  std::unique_lock lock(mutex_);
  // The same 7 in 10 bound as addSlot(). For 1000 records, 10000 is more than 1024 * 7 = 7168, so
  // the table gets 2048 places (14336).
  if (records * 10 <= table_.size() * 7) return;
  size_t size = table_.empty() ? 1024 : table_.size();
  while (records * 10 > size * 7) size *= 2;
  table_.assign(size / 2, kNoSlot);  // growTable doubles it, placing the slots there are
  growTable();
}

uint32_t MemoryBoard::addSlot(std::string_view imei) {
  // At most 7 in 10 places taken, so a probe ends after a few steps.
  if ((static_cast<size_t>(slots_) + 1) * 10 > table_.size() * 7) growTable();
  // Counted only after growTable() has run, which visits every slot below slots_ and would
  // otherwise hash this one before its id is set.
  const uint32_t n = slots_++;
  // Slots live in chunks of fixed size, so adding one never moves the others and a Slot& stays
  // valid. A chunk is added when the number's high bits first reach the count of chunks.
  if ((n >> kChunkBits) == chunks_.size()) chunks_.push_back(std::make_unique<Slot[]>(size_t{1} << kChunkBits));
  Slot& s = slot(n);
  if (!parseId(imei, s.id)) {
    const auto index = static_cast<uint32_t>(otherIds_.size());
    otherIds_.emplace_back(imei);
    // Clears what a failed parse may have written, then the index into otherIds_ takes the first
    // bytes.
    s.id = {};
    std::memcpy(s.id.data(), &index, sizeof index);
    s.flags |= kOtherId;
  }
  const size_t mask = table_.size() - 1;
  size_t at = hashOf(s) & mask;
  while (table_[at] != kNoSlot) at = (at + 1) & mask;
  table_[at] = n;
  return n;
}

void MemoryBoard::setName(Slot& s, std::string_view name) {
  // nameSize has 16 bits, so a longer name is cut to 65535 bytes. The name must not point into
  // names_, which may be moved below.
  name = name.substr(0, UINT16_MAX);
  if (nameOf(s) == name) return;
  if (name.size() <= s.nameSize) {
    // A name no longer than the one it replaces takes its place.
    std::memcpy(names_.data() + s.nameAt, name.data(), name.size());
    // The tail left over counts as unused: 4 bytes written over 10 add 6.
    namesUnused_ += s.nameSize - name.size();
  } else {
    // The old name is counted before the test, so names_.size() - namesUnused_ is just what the
    // other slots use, and the reserve below fits them and the new name.
    namesUnused_ += s.nameSize;
    // Replaced names are reclaimed once they are half the arena.
    if (namesUnused_ > (1u << 20) && namesUnused_ * 2 > names_.size()) {
      std::vector<char> compact;
      compact.reserve(names_.size() - namesUnused_ + name.size());
      for (uint32_t n = 0; n < slots_; ++n) {
        Slot& other = slot(n);
        // This slot's old name is not carried over; its nameAt is set after the compaction.
        if (&other == &s) continue;
        const std::string_view kept = nameOf(other);
        other.nameAt = static_cast<uint32_t>(compact.size());
        compact.insert(compact.end(), kept.begin(), kept.end());
      }
      names_.swap(compact);
      namesUnused_ = 0;
    }
    s.nameAt = static_cast<uint32_t>(names_.size());
    names_.insert(names_.end(), name.begin(), name.end());
  }
  s.nameSize = static_cast<uint16_t>(name.size());
}

// Higher score first, then the smaller `reached`, then the lower slot number. The last step leaves
// no two slots equal, so a search for a slot in an order ends at that slot alone.
bool MemoryBoard::boardLess(uint32_t a, uint32_t b) const {
  const Slot& x = slot(a);
  const Slot& y = slot(b);
  if (x.score != y.score) return x.score > y.score;
  if (x.reached != y.reached) return x.reached < y.reached;
  return a < b;
}

bool MemoryBoard::nameLess(uint32_t a, uint32_t b) const {
  if (int order = foldedCompare(nameOf(slot(a)), nameOf(slot(b))); order != 0) return order < 0;
  return boardLess(a, b);
}

// Must run before the slot's values change: the orders find the slot by comparing it, and ranks()
// and verified() must answer as they did when it was placed.
void MemoryBoard::unplace(uint32_t n) {
  const Slot& s = slot(n);
  if (!(s.flags & kHasRecord)) return;
  auto board = [this](uint32_t a, uint32_t b) { return boardLess(a, b); };
  if (ranks(s)) nameIndex_.erase(n, [this](uint32_t a, uint32_t b) { return nameLess(a, b); });
  if (verified(s)) verifiedOrder_.erase(n, board);
  order_.erase(n, board);
}

void MemoryBoard::place(uint32_t n) {
  const Slot& s = slot(n);
  if (!(s.flags & kHasRecord)) return;
  auto board = [this](uint32_t a, uint32_t b) { return boardLess(a, b); };
  order_.insert(n, board);
  if (verified(s)) verifiedOrder_.insert(n, board);
  if (ranks(s)) nameIndex_.insert(n, [this](uint32_t a, uint32_t b) { return nameLess(a, b); });
}

void MemoryBoard::put(std::string_view imei, const Record& record) {
  std::unique_lock lock(mutex_);
  // Until loading is finished the orders lack the loaded slots, and unplace() would look for one
  // that is not there.
  if (loading_) finishLoadingLocked();
  const uint32_t n = slotFor(imei);
  // A new device has no record flag yet, so nothing is taken out for it; place() after the flag is
  // set puts it in.
  unplace(n);
  Slot& s = slot(n);
  setName(s, record.name);
  s.score = record.score;
  s.reached = record.reached;
  s.flags |= kHasRecord;
  place(n);
  ++version_;
}

void MemoryBoard::prove(std::string_view imei, int64_t score, const std::optional<GameId>& game) {
  std::unique_lock lock(mutex_);
  if (loading_) finishLoadingLocked();
  const uint32_t n = slotFor(imei);
  Slot& s = slot(n);
  // A score no higher than the proven one leaves the orders alone. The version still rises if the
  // game changes, because the cached top list carries game ids.
  if ((s.flags & kHasProven) && s.proven >= score) {
    // Only the game can change: the proven score's first game, where none was kept.
    if (!game || !replacesKeptGame(s.proven, gameOf(n) != nullptr, score)) return;
    setGame(n, game);
    ++version_;
    return;
  }
  unplace(n);
  s.proven = score;
  s.flags |= kHasProven;
  // A device may be proven before it has a record: its slot then keeps the score but enters no
  // order until put() sets the record flag.
  place(n);
  // The game kept before proved an older score: it goes with it.
  setGame(n, game);
  ++version_;
}

void MemoryBoard::load(std::string_view imei, std::string_view name, int64_t score, uint64_t reached) {
  std::unique_lock lock(mutex_);
  loading_ = true;
  // Each device once, so no search for a slot it has already (most of a start's time).
  Slot& s = slot(addSlot(imei));
  setName(s, name);
  s.score = score;
  s.reached = reached;
  s.flags |= kHasRecord;
}

void MemoryBoard::loadProven(std::string_view imei, int64_t score, const std::optional<GameId>& game) {
  std::unique_lock lock(mutex_);
  loading_ = true;
  // Looks the slot up, as load() may have made it. A device's load() must come first: it adds a
  // slot without looking, and would give the device a second one.
  const uint32_t n = slotFor(imei);
  Slot& s = slot(n);
  if ((s.flags & kHasProven) && s.proven >= score) return;
  s.proven = score;
  s.flags |= kHasProven;
  setGame(n, game);
}

void MemoryBoard::finishLoading() {
  std::unique_lock lock(mutex_);
  if (loading_) finishLoadingLocked();
}

void MemoryBoard::finishLoadingLocked() {
  loading_ = false;
  ++version_;
  // The board's order: sorted by copies of what it compares, not through the slots.
  struct ByScore {
    int64_t score;
    uint64_t reached;
    uint32_t slot;
  };
  std::vector<ByScore> byScore;
  for (uint32_t n = 0; n < slots_; ++n)
    if (const Slot& s = slot(n); s.flags & kHasRecord) byScore.push_back({s.score, s.reached, n});
  // Must sort exactly as boardLess() does, since later inserts and erases search this order with
  // it.
  std::sort(byScore.begin(), byScore.end(), [](const ByScore& a, const ByScore& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.reached != b.reached) return a.reached < b.reached;
    return a.slot < b.slot;
  });
  std::vector<uint32_t> sorted(byScore.size());
  for (size_t i = 0; i < byScore.size(); ++i) sorted[i] = byScore[i].slot;
  byScore = {};
  order_.assign(sorted);
  // Picked out of the sorted list in turn, so it needs no sort of its own.
  std::vector<uint32_t> verifiedSorted;
  for (uint32_t n : sorted)
    if (verified(slot(n))) verifiedSorted.push_back(n);
  verifiedOrder_.assign(verifiedSorted);

  // The index of names: by the first 16 folded bytes of the name and the place on the board;
  // two names that share those bytes are compared whole.
  const std::vector<uint32_t>& ranked = ranking_ == Ranking::All ? sorted : verifiedSorted;
  struct ByName {
    uint64_t high, low;
    uint32_t place, slot;
  };
  // Read in the order of the slots, which lie in memory in that order.
  std::vector<uint32_t> placeOf(slots_, kNoSlot);
  // The inverse of the list: if ranked[0] is 7, placeOf[7] is 0. Slots that do not rank keep
  // kNoSlot and are skipped below.
  for (size_t i = 0; i < ranked.size(); ++i) placeOf[ranked[i]] = static_cast<uint32_t>(i);
  std::vector<ByName> byName;
  byName.reserve(ranked.size());
  for (uint32_t n = 0; n < slots_; ++n) {
    if (placeOf[n] == kNoSlot) continue;
    const std::string_view name = nameOf(slot(n));
    uint8_t prefix[16] = {};
    for (size_t b = 0; b < std::min<size_t>(16, name.size()); ++b) prefix[b] = folded(name[b]);
    uint64_t high = 0, low = 0;
    // The first byte goes to the top, so comparing the numbers compares the bytes in order: "Bob"
    // gives 0x626F620000000000.
    for (size_t b = 0; b < 8; ++b) high = high << 8 | prefix[b];
    for (size_t b = 8; b < 16; ++b) low = low << 8 | prefix[b];
    byName.push_back({high, low, placeOf[n], n});
  }
  placeOf = {};
  std::sort(byName.begin(), byName.end(), [this](const ByName& a, const ByName& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    const Slot& x = slot(a.slot);
    const Slot& y = slot(b.slot);
    // With equal prefixes, names of one size up to 16 are equal and need no comparison. Differing
    // sizes do, since the zero padding looks like a zero byte in a name.
    if (x.nameSize != y.nameSize || x.nameSize > 16)
      if (int order = foldedCompare(nameOf(x), nameOf(y)); order != 0) return order < 0;
    return a.place < b.place;
  });
  // `ranked` may be `sorted` itself, so it is overwritten only now that byName holds all that is
  // needed.
  for (size_t i = 0; i < byName.size(); ++i) sorted[i] = byName[i].slot;
  sorted.resize(byName.size());
  nameIndex_.assign(sorted);
}

std::optional<Record> MemoryBoard::find(std::string_view imei) const {
  std::shared_lock lock(mutex_);
  const uint32_t n = findSlot(imei);
  // A slot may exist for a proven score alone, which is not a record.
  if (n == kNoSlot || !(slot(n).flags & kHasRecord)) return std::nullopt;
  const Slot& s = slot(n);
  return Record{std::string(nameOf(s)), s.score, s.reached};
}

std::optional<int64_t> MemoryBoard::proven(std::string_view imei) const {
  std::shared_lock lock(mutex_);
  const uint32_t n = findSlot(imei);
  if (n == kNoSlot || !(slot(n).flags & kHasProven)) return std::nullopt;
  return slot(n).proven;
}

std::optional<GameId> MemoryBoard::keptGame(std::string_view imei) const {
  std::shared_lock lock(mutex_);
  const uint32_t n = findSlot(imei);
  if (n == kNoSlot) return std::nullopt;
  const GameId* kept = gameOf(n);
  if (!kept) return std::nullopt;
  return *kept;
}

const GameId* MemoryBoard::gameOf(uint32_t n) const {
  // gameAt_ grows only when a game is kept, so it may be shorter than the slots. The pointer
  // returned holds only until games_ changes, hence under the lock.
  if (n >= gameAt_.size() || gameAt_[n] == kNoGame) return nullptr;
  return &games_[gameAt_[n]].id;
}

void MemoryBoard::setGame(uint32_t n, const std::optional<GameId>& game) {
  const bool kept = n < gameAt_.size() && gameAt_[n] != kNoGame;
  if (game) {
    if (kept) {
      games_[gameAt_[n]].id = *game;
      return;
    }
    if (n >= gameAt_.size()) gameAt_.resize(n + 1, kNoGame);
    gameAt_[n] = static_cast<uint32_t>(games_.size());
    games_.push_back({n, *game});
    return;
  }
  if (!kept) return;
  // The last game takes the place of the one that goes.
  const uint32_t place = gameAt_[n];
  // With games of slots 4, 9 and 2, dropping slot 4's moves slot 2's to place 0. If the game
  // dropped is the last, it is copied onto itself, and clearing gameAt_[n] at the end still
  // removes it.
  games_[place] = games_.back();
  gameAt_[games_[place].slot] = place;
  games_.pop_back();
  gameAt_[n] = kNoGame;
}

size_t MemoryBoard::size() const {
  std::shared_lock lock(mutex_);
  return ranked().size();
}

uint64_t MemoryBoard::version() const {
  std::shared_lock lock(mutex_);
  return version_;
}

BoardEntry MemoryBoard::entryOf(uint32_t n, int64_t place) const {
  const Slot& s = slot(n);
  BoardEntry entry{place, std::string(nameOf(s)), s.score, verified(s)};
  if (entry.verified)
    if (const GameId* kept = gameOf(n)) entry.game = gameIdText(*kept);
  return entry;
}

RankAnswer MemoryBoard::rank(std::string_view imei, size_t count) const {
  RankAnswer answer;
  std::shared_lock lock(mutex_);
  const SlotOrder& order = ranked();
  {
    std::lock_guard cache(cacheMutex_);
    // version_ cannot move while the shared lock is held, so a match stays true. One list is
    // cached, for one count.
    if (topCache_ && cacheVersion_ == version_ && cacheCount_ == count) answer.topJson = topCache_;
  }
  if (!answer.topJson) {
    std::vector<BoardEntry> top;
    // The visitor adds an entry before it tests the count, so zero must not reach it.
    if (count > 0)
      order.visitFrom(0, [&](uint32_t n) {
        top.push_back(entryOf(n, static_cast<int64_t>(top.size()) + 1));
        return top.size() < count;
      });
    answer.topJson = std::make_shared<const std::string>(topTenJson(top));
    // The list was built without this mutex, so two readers may build it at once; both texts are
    // of the same version and either may stay.
    std::lock_guard cache(cacheMutex_);
    topCache_ = answer.topJson;
    cacheVersion_ = version_;
    cacheCount_ = count;
  }
  const uint32_t n = findSlot(imei);
  // Three slots ahead make place 4. A device that does not rank leaves the place as RankAnswer
  // sets it.
  if (n != kNoSlot && ranks(slot(n)))
    answer.place = static_cast<int64_t>(order.countBefore([&](uint32_t other) { return boardLess(other, n); })) + 1;
  return answer;
}

TopPage MemoryBoard::top(size_t offset, size_t limit, std::string_view search) const {
  TopPage page;
  std::shared_lock lock(mutex_);
  const SlotOrder& order = ranked();
  if (search.empty()) {
    page.total = static_cast<int64_t>(order.size());
    if (limit == 0) return page;
    order.visitFrom(offset, [&](uint32_t n) {
      // The place follows from the position: with offset 20 the first entry is 21st.
      page.entries.push_back(entryOf(n, static_cast<int64_t>(offset + page.entries.size()) + 1));
      return page.entries.size() < limit;
    });
    return page;
  }
  // The names that begin with the search lie between the search itself and the first text
  // past all its continuations.
  std::string from = foldName(search);
  std::string past = from;
  while (!past.empty() && static_cast<unsigned char>(past.back()) == 0xFF) past.pop_back();
  auto before = [&](const std::string& probe) {
    // The index is sorted by folded name first, so the count of names before the probe is also a
    // position in it.
    return nameIndex_.countBefore([&](uint32_t n) { return foldedCompare(nameOf(slot(n)), probe) < 0; });
  };
  const size_t begin = before(from);
  // Stays the index's end when nothing is left of `past`, as for a search made only of 0xFF bytes.
  size_t end = nameIndex_.size();
  if (!past.empty()) {
    past.back() = static_cast<char>(static_cast<unsigned char>(past.back()) + 1);
    end = before(past);
  }
  const size_t found = end - begin;
  page.total = static_cast<int64_t>(found);
  // The offset is compared with the count found, never added to the start first: a client's
  // offset near the top of size_t would wrap the sum back inside the index.
  if (limit == 0 || offset >= found) return page;
  nameIndex_.visitFrom(begin + offset, [&](uint32_t n) {
    // The index runs by name, so each entry's place on the board is counted separately.
    const int64_t place = static_cast<int64_t>(order.countBefore([&](uint32_t other) { return boardLess(other, n); })) + 1;
    page.entries.push_back(entryOf(n, place));
    // Stops at the end of the matches too: with 5 found and offset 3, two entries are given
    // whatever the limit above that.
    return page.entries.size() < limit && offset + page.entries.size() < found;
  });
  return page;
}

}  // namespace rankd
