// Where the board lives: one record per device (its name and best score, equal scores ordered
// by who reached them first, and the best score a checked proof showed the device playing: the
// record is verified while the two are equal), plus the seen-set and the rate-limit counters that several
// servers sharing one store must share too. SqliteStore and RedisStore implement it and pass
// the same tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/src/game_request.h"

namespace rankd {

struct BoardEntry {
  int64_t place = 0;  // from 1
  std::string name;
  int64_t score = 0;
  bool verified = false;  // a checked proof of a game that ended with this score came in
  std::string game{};     // on a verified entry, the id of the game kept that proved it; else empty
};

struct RankAnswer {
  std::vector<BoardEntry> top;
  std::optional<int64_t> place;  // the device's place, when it has a record
  // The JSON array of `top`, when the store keeps it ready made; `top` is then left empty.
  std::shared_ptr<const std::string> topJson;
};

struct TopPage {
  int64_t total = 0;  // records on the board, or matches of a search
  std::vector<BoardEntry> entries;
};

struct Upload {
  std::string imei;
  std::string name;
  int64_t score = 0;
};

// Which records the rank query and the page rank: all, or only the verified ones (the others
// are then left off the board, and places count verified records only).
enum class Ranking { All, VerifiedOnly };

// Rate limits count requests per fixed window; a limit of 0 is no limit. A replay key is kept
// until its request's time stamp can no longer be accepted (ReplayKey::expires).
struct AdmissionLimits {
  int64_t perAddress = 0;
  int64_t perDevice = 0;
  int64_t perSearch = 0;  // searches of the board per address
  int64_t rateWindowSeconds = 60;
  int64_t replayWindowSeconds = 300;
  // The replay keys a server holds in memory at most (the SQLite store's seen-set); past it a
  // write is refused as Full until keys expire.
  size_t maxReplayKeys = 2000000;
};

// Full: the seen-set holds its bound of keys, and the request is to be sent again shortly.
enum class Admission { Admitted, RateLimited, Replayed, Full, Unavailable };

// A verified game, by the key of what it holds, kept until no proof of it can be accepted.
struct ProvenGame {
  std::string key;
  int64_t expires = 0;  // Unix seconds
  // The claim of the ticket the game started with, kept with the game until `expires`; empty
  // when no ticket is claimed.
  std::string ticket;
  // The proof as it was posted and the version of the game that verified it: kept, and served
  // under gameIdOf(key), while its score is the device's best proven score.
  std::string bytes{};
  std::string version{};
};
enum class Proving { Kept, SeenGame, TicketUsed, Failed };

// The id a kept game is served under: the first 32 hex digits of its key (proofGameKey), so the
// same game always has the same id. In memory it is held as 16 bytes.
inline constexpr size_t kGameIdDigits = 32;
using GameId = std::array<uint8_t, kGameIdDigits / 2>;
// The id of 32 lowercase hex digits (or of a key that begins with them); nothing for any other text.
std::optional<GameId> gameIdOf(std::string_view hex);
std::string gameIdText(const GameId& id);

// Whether a game verified with `score` becomes the device's kept game, replacing the one kept: when
// it beats the proven score, or equals it while no game is kept (a score proven before games were
// kept). Of two games of one score the first stays, so a served id does not change under a viewer.
inline bool replacesKeptGame(std::optional<int64_t> proven, bool gameKept, int64_t score) {
  return !proven || score > *proven || (score == *proven && !gameKept);
}

// A kept game, as GET /api/game/<id> serves it.
struct KeptGame {
  bool found = false;  // false: no game is kept under the id
  std::string bytes;
  std::string version;
};
// The games kept, one per device at most: how many and their bytes as posted.
struct KeptGames {
  int64_t count = 0;
  int64_t bytes = 0;
};

class Store {
 public:
  virtual ~Store() = default;

  // Counts a checked request that writes (an upload, a proof) against its address's and
  // device's limits and, when both pass, records its replay key until it expires, across
  // restarts; a key recorded and not expired is refused.
  virtual Admission admit(std::string_view address, std::string_view imei, const ReplayKey& replayKey) = 0;
  // The first `count` records and the device's place; nothing when the store is unreachable.
  virtual std::optional<RankAnswer> rank(std::string_view imei, size_t count) = 0;
  // A rank query: counted against its address's and device's limits and, when both pass, the
  // first `count` records and the device's place (set only for an admitted query and a
  // reachable store). A rank query is a read: sent again it reveals nothing new, so it enters no
  // seen-set (its signature and time window are checked before it comes here).
  virtual Admission admitAndRank(std::string_view address, std::string_view imei, size_t count,
                                 std::optional<RankAnswer>& answer) = 0;
  // admit() and, when admitted, submit(), for an upload: a store may admit and keep the uploads
  // that come in together in one write. `done` is called once, from any thread: with Admitted
  // and whether the record is durable, or with the refusal and false.
  virtual void admitAndSubmit(std::string_view address, std::string_view imei, const ReplayKey& replayKey,
                              Upload upload, std::function<void(Admission, bool durable)> done) {
    Admission admission = admit(address, imei, replayKey);
    if (admission != Admission::Admitted) return done(admission, false);
    submit(std::move(upload), [done = std::move(done)](bool durable) { done(Admission::Admitted, durable); });
  }
  // Records from place offset + 1 on; with a search text, the records whose names begin with
  // it (ASCII letters compared without case), in the order of their folded names and then of
  // the board, each with its place on the board. A search costs the same on any size of board.
  virtual std::optional<TopPage> top(size_t offset, size_t limit, std::string_view search) = 0;
  // What changes with every change of what top() answers, so that its pages can be kept until
  // then; nothing when the store cannot say (its pages are then made for every request).
  virtual std::optional<std::string> boardVersion() { return std::nullopt; }
  // Counts a search of the board against its address's search limit.
  virtual Admission admitSearch(std::string_view address) = 0;
  // Keeps the upload's score when it beats the device's best and its name in any case. `done`
  // is called once, from any thread, with true only after the record is durable.
  virtual void submit(Upload upload, std::function<void(bool durable)> done) = 0;
  // Keeps `score` as the device's proven score when it beats the one kept; a record whose best
  // score equals it is verified, now or once the upload comes. A game proves once: its key
  // (the game's, not its bytes') is kept until `game.expires`, and a game kept already is
  // SeenGame, with nothing changed. A ticket claims once too: a ticket another game claimed is
  // TicketUsed, with nothing changed. `done` is called once, from any thread, Kept only once
  // durable.
  // The verified game is kept with the score (replacesKeptGame), in the same durable write.
  virtual void prove(std::string_view imei, int64_t score, const ProvenGame& game,
                     std::function<void(Proving)> done) = 0;
  // The game kept under `id`, durable; nothing when the store cannot be reached.
  virtual std::optional<KeptGame> game(const GameId& id) = 0;
  // The games kept in all; nothing when the store cannot be reached.
  virtual std::optional<KeptGames> keptGames() = 0;
  // The secret that MACs tickets, the same for every server of this store: the one kept, or
  // `made` when none is (it is then kept, once, for the others). Nothing when the store cannot
  // be reached. Never logged.
  virtual std::optional<std::string> ticketSecret(const std::string& made) = 0;
  virtual bool healthy() = 0;
  // Why the store, though reachable, no longer holds what it held (empty when it does).
  virtual std::string degraded() { return {}; }
  // Whether the calls wait on another process (they are then made off the I/O threads).
  virtual bool blocking() const { return false; }
  // Finishes the uploads already handed in and closes the store.
  virtual void close() = 0;
};

// A name as searches compare it: ASCII letters in lower case, every other byte as it is.
std::string foldName(std::string_view name);

}  // namespace rankd
