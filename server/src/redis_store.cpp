#include "server/src/redis_store.h"

#include <hiredis/hiredis.h>

#include <poll.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <random>
#include <string>

namespace rankd {

namespace {

constexpr const char* kBoard = "pobbly:board";
constexpr const char* kMember = "pobbly:member";
constexpr const char* kName = "pobbly:name";
constexpr const char* kReached = "pobbly:reached";
constexpr const char* kProven = "pobbly:proven";
constexpr const char* kTicketSecret = "pobbly:ticket-secret";
constexpr const char* kGameOf = "pobbly:gameof";
constexpr const char* kProofPrefix = "pobbly:proof:";
constexpr const char* kProofTotals = "pobbly:proofs";
constexpr const char* kVerified = "pobbly:verified";
constexpr const char* kEpoch = "pobbly:epoch";
constexpr const char* kVersionKey = "pobbly:version";
constexpr const char* kIndex = "pobbly:names";
constexpr const char* kVerifiedIndex = "pobbly:vnames";
constexpr const char* kIndexed = "pobbly:indexed";
constexpr const char* kIndexBuilt = "pobbly:names:built";
constexpr int kReindexBatch = 1000;
constexpr size_t kConnectionsKept = 64;
// Two writers, so that one batch is sent while the other waits for Redis's sync; a batch bounds
// how long Redis runs one script (a few milliseconds).
constexpr int kUploadWriters = 2;
constexpr size_t kMaxUploadBatch = 256;
constexpr timeval kConnectTimeout{1, 0};
constexpr timeval kCommandTimeout{2, 0};

// `over` counts one request against a limit.
constexpr const char* kOverFunction = R"lua(
local function over(key, limit, window)
  if tonumber(limit) <= 0 then return false end
  local n = redis.call('INCR', key)
  if n == 1 then redis.call('EXPIRE', key, window) end
  return n > tonumber(limit)
end
)lua";

// Counts against both limits: KEYS the address's and the device's counters, ARGV their limits
// and the window.
constexpr const char* kRateLimits = R"lua(
local limited = over(KEYS[1], ARGV[1], ARGV[3]) or over(KEYS[2], ARGV[2], ARGV[3])
)lua";

// A write's admission then records its replay key (KEYS[3]) unless it is there already,
// expiring at the moment its time stamp can no longer be accepted (ARGV[4], EXAT: an absolute
// time on Redis's clock).
constexpr const char* kReplayed = R"lua(
local replayed = not limited and not redis.call('SET', KEYS[3], '1', 'NX', 'EXAT', ARGV[4])
)lua";

// The first `count` records and the place of `imei`, into `out` and `place`.
constexpr const char* kRankBody = R"lua(
local entries = redis.call('ZREVRANGE', board, 0, count - 1, 'WITHSCORES')
local out = {}
if #entries > 0 then
  local ids = {}
  for i = 1, #entries, 2 do ids[#ids + 1] = string.sub(entries[i], 17) end
  local got = redis.call('HMGET', names, unpack(ids))
  for i = 1, #entries, 2 do
    out[#out + 1] = got[(i + 1) / 2] or ''
    out[#out + 1] = entries[i + 1]
  end
end
local place = -1
local member = redis.call('HGET', members, imei)
if member then
  local r = redis.call('ZREVRANK', board, member)
  if r then place = r + 1 end
end
)lua";

// The name index's member of a record: its name in lower case (ASCII, as foldName), a zero
// byte, then its board order (score falling, then who reached it first) as fixed-width digits,
// then ":<imei>". Members of one sorted set with equal scores sort by bytes, so a prefix of
// the name is a range of the set (ZRANGEBYLEX).
constexpr const char* kIndexMember = R"lua(
local function indexMember(name, score, member)
  return string.lower(name) .. '\0' .. string.format('%016d', 9007199254740991 - tonumber(score)) ..
         string.format('%015d', 999999999999999 - tonumber(string.sub(member, 1, 15))) .. string.sub(member, 16)
end
)lua";

// Keeps the name; replaces the board member only for a better score, with a new tie number;
// keeps the name index (all records, and the verified ones) in step. 1 when the member changed.
// KEYS board, members, names, reached, proven, verified, index, verified index, indexed.
constexpr const char* kSubmitFunction = R"lua(
local function submit(imei, score, name)
redis.call('HSET', KEYS[3], imei, name)
local old = redis.call('HGET', KEYS[2], imei)
local oldIndexed = redis.call('HGET', KEYS[9], imei)
local member = old
if old then
  local best = redis.call('ZSCORE', KEYS[1], old)
  if best and tonumber(best) >= score then score = tonumber(best) else member = nil end
end
local wasVerified = old and redis.call('ZSCORE', KEYS[6], old)
if oldIndexed then
  redis.call('ZREM', KEYS[7], oldIndexed)
  redis.call('ZREM', KEYS[8], oldIndexed)
end
local changed = 0
if not member then
  if old then
    redis.call('ZREM', KEYS[1], old)
    redis.call('ZREM', KEYS[6], old)
  end
  member = string.format('%015d:%s', 999999999999999 - redis.call('INCR', KEYS[4]), imei)
  redis.call('ZADD', KEYS[1], score, member)
  redis.call('HSET', KEYS[2], imei, member)
  local proven = redis.call('HGET', KEYS[5], imei)
  wasVerified = proven and tonumber(proven) == score
  if wasVerified then redis.call('ZADD', KEYS[6], score, member) end
  changed = 1
end
local indexed = indexMember(name, score, member)
redis.call('ZADD', KEYS[7], 0, indexed)
if wasVerified then redis.call('ZADD', KEYS[8], 0, indexed) end
redis.call('HSET', KEYS[9], imei, indexed)
return changed
end
)lua";

// Uploads admitted and kept together, as many as came in while the last batch was being
// written: each one counted against its limits and its replay key recorded (as kRateLimits and kReplayed),
// then kept (as submit) when admitted. KEYS the nine of submit, then per upload its address's
// and its device's counters and its replay key; ARGV the address's and the device's limits
// and the window, then per upload its replay key's expiry, imei, score and name. Returns each
// upload's admission: 0 admitted and kept, 1 rate limited, 2 replayed.
constexpr const char* kAdmitSubmitBatch = R"lua(
local out, kept = {}, false
for u = 0, (#KEYS - 9) / 3 - 1 do
  local k, a = 9 + 3 * u, 3 + 4 * u
  if over(KEYS[k + 1], ARGV[1], ARGV[3]) or over(KEYS[k + 2], ARGV[2], ARGV[3]) then
    out[#out + 1] = 1
  elseif not redis.call('SET', KEYS[k + 3], '1', 'NX', 'EXAT', ARGV[a + 1]) then
    out[#out + 1] = 2
  else
    submit(ARGV[a + 2], tonumber(ARGV[a + 3]), ARGV[a + 4])
    out[#out + 1] = 0
    kept = true
  end
end
-- The board's version, which servers caching its pages compare.
if kept then redis.call('INCR', 'pobbly:version') end
return out
)lua";

// Indexes ARGV[2] records of the board from place ARGV[1] (from 0): for a board kept before
// the name index existed. KEYS board, names, verified, index, verified index, indexed.
constexpr const char* kReindexScript = R"lua(
local from = tonumber(ARGV[1])
local entries = redis.call('ZREVRANGE', KEYS[1], from, from + tonumber(ARGV[2]) - 1, 'WITHSCORES')
for i = 1, #entries, 2 do
  local member, imei = entries[i], string.sub(entries[i], 17)
  local indexed = indexMember(redis.call('HGET', KEYS[2], imei) or '', entries[i + 1], member)
  redis.call('ZADD', KEYS[4], 0, indexed)
  if redis.call('ZSCORE', KEYS[3], member) then redis.call('ZADD', KEYS[5], 0, indexed) end
  redis.call('HSET', KEYS[6], imei, indexed)
end
-- Searches find the records indexed now.
if #entries > 0 then redis.call('INCR', 'pobbly:version') end
return #entries / 2
)lua";

// Keeps the game's key unless it is kept already (then 2: the game proved a score before), and
// with ARGV[4] '1' its ticket's claim unless another game claimed it (then 3, nothing kept).
// A game that beats the proven score (or is the first of it, replacesKeptGame) becomes the
// device's kept game: its proof under its id, the one kept before deleted (its key is known
// only here, so it is made here: one Redis, not a cluster), the totals kept in step; with a
// better score the device's record joins the verified board (and its name the verified index)
// when its best score is the proven one, and leaves them when it is not. 1 when the game is
// kept, else 0. KEYS board, members,
// proven, verified, the game's key, verified index, indexed, the ticket's claim, game of each
// device, the proof's key, the totals; ARGV imei, score, the game's expiry, whether a ticket is
// claimed, the game's id, the proof, the game's version.
constexpr const char* kProveScript = R"lua(
if redis.call('EXISTS', KEYS[5]) == 1 then return 2 end
if ARGV[4] == '1' and not redis.call('SET', KEYS[8], '1', 'NX', 'EXAT', ARGV[3]) then return 3 end
redis.call('SET', KEYS[5], '1', 'EXAT', ARGV[3])
local imei, score = ARGV[1], tonumber(ARGV[2])
local old = redis.call('HGET', KEYS[3], imei)
local kept = redis.call('HGET', KEYS[9], imei)
if old and (tonumber(old) > score or (tonumber(old) == score and kept)) then return 0 end
if kept then
  local gone = 'pobbly:proof:' .. kept
  redis.call('HINCRBY', KEYS[11], 'count', -1)
  redis.call('HINCRBY', KEYS[11], 'bytes', -redis.call('HSTRLEN', gone, 'proof'))
  redis.call('DEL', gone)
end
redis.call('HSET', KEYS[10], 'proof', ARGV[6], 'version', ARGV[7])
redis.call('HSET', KEYS[9], imei, ARGV[5])
redis.call('HINCRBY', KEYS[11], 'count', 1)
redis.call('HINCRBY', KEYS[11], 'bytes', #ARGV[6])
-- The board's version: its pages name the kept game, and mark the verified records.
redis.call('INCR', 'pobbly:version')
if old and tonumber(old) == score then return 1 end
redis.call('HSET', KEYS[3], imei, score)
local member = redis.call('HGET', KEYS[2], imei)
if member then
  local best = redis.call('ZSCORE', KEYS[1], member)
  local indexed = redis.call('HGET', KEYS[7], imei)
  if best and tonumber(best) == score then
    redis.call('ZADD', KEYS[4], score, member)
    if indexed then redis.call('ZADD', KEYS[6], 0, indexed) end
  else
    -- A proof of a score not uploaded yet: the record's best is no longer the proven score, so
    -- it leaves the verified board until the upload of this score comes.
    redis.call('ZREM', KEYS[4], member)
    if indexed then redis.call('ZREM', KEYS[6], indexed) end
  end
end
return 1
)lua";

// {total, {name, score, place, verified, game, ...}}: a page of the board, or of the records
// whose names begin with the search: the index's members from ARGV[3] up to (not including)
// ARGV[4] ('+' for no end); verified is 1 when the device's proven score (KEYS[3]) is its best,
// and game then the id of the game kept for it ('' for none). KEYS board, names, proven, index,
// members, game of each device.
constexpr const char* kTopScript = R"lua(
local offset, limit = tonumber(ARGV[1]), tonumber(ARGV[2])
local out = {}
-- Appends the entries of `ids` (imeis) with their scores and places (none for a record no
-- longer on the board); names, proven scores and kept games are read in one call each.
local function append(ids, scores, places)
  if #ids == 0 then return end
  local names = redis.call('HMGET', KEYS[2], unpack(ids))
  local proven = redis.call('HMGET', KEYS[3], unpack(ids))
  local games = redis.call('HMGET', KEYS[6], unpack(ids))
  for i = 1, #ids do
    if scores[i] then
      local verified = proven[i] and tonumber(proven[i]) == tonumber(scores[i])
      out[#out + 1] = names[i] or ''
      out[#out + 1] = scores[i]
      out[#out + 1] = places[i]
      out[#out + 1] = verified and 1 or 0
      out[#out + 1] = verified and games[i] or ''
    end
  end
end
if ARGV[3] == '' then
  local entries = redis.call('ZREVRANGE', KEYS[1], offset, offset + limit - 1, 'WITHSCORES')
  local ids, scores, places = {}, {}, {}
  for i = 1, #entries, 2 do
    ids[#ids + 1] = string.sub(entries[i], 17)
    scores[#scores + 1] = entries[i + 1]
    places[#places + 1] = offset + (i + 1) / 2
  end
  append(ids, scores, places)
  return {redis.call('ZCARD', KEYS[1]), out}
end
local from, to = '[' .. ARGV[3], ARGV[4]
if to ~= '+' then to = '(' .. to end
local total = redis.call('ZLEXCOUNT', KEYS[4], from, to)
local ids = {}
for _, indexed in ipairs(redis.call('ZRANGEBYLEX', KEYS[4], from, to, 'LIMIT', offset, limit)) do
  ids[#ids + 1] = string.sub(indexed, -32)
end
local members, scores, places = {}, {}, {}
if #ids > 0 then
  members = redis.call('HMGET', KEYS[5], unpack(ids))
  for i = 1, #ids do
    local score = members[i] and redis.call('ZSCORE', KEYS[1], members[i])
    if score then
      scores[i] = score
      places[i] = redis.call('ZREVRANK', KEYS[1], members[i]) + 1
    end
  end
end
append(ids, scores, places)
return {total, out}
)lua";

// The scripts, by RedisStore::Script.
const std::array<std::string, RedisStore::kScriptCount>& scripts() {
  static const std::array<std::string, RedisStore::kScriptCount> texts{
      // 0 admitted, 1 rate limited, 2 replayed.
      std::string(kOverFunction) + kRateLimits + kReplayed + "if limited then return 1 elseif replayed then return 2 end return 0\n",
      std::string(kIndexMember) + kSubmitFunction +
          "local changed = submit(ARGV[1], tonumber(ARGV[2]), ARGV[3])\n"
          "redis.call('INCR', 'pobbly:version')\n"
          "return changed\n",
      // {place or -1, {name, score, ...}}: KEYS board, members, names; ARGV imei, count.
      std::string("local board, members, names = KEYS[1], KEYS[2], KEYS[3]\n"
                  "local imei, count = ARGV[1], tonumber(ARGV[2])\n") +
          kRankBody + "return {place, out}\n",
      kTopScript,
      // {1} rate limited, or {0, place, {...}}: the rate limits' keys and arguments, then the
      // rank's. A rank query is a read: it records no replay key.
      std::string(kOverFunction) + kRateLimits + "if limited then return {1} end\n" +
          "local board, members, names = KEYS[3], KEYS[4], KEYS[5]\n"
          "local imei, count = ARGV[4], tonumber(ARGV[5])\n" +
          kRankBody + "return {0, place, out}\n",
      kProveScript,
      std::string(kIndexMember) + kReindexScript,
      // 0 admitted, 1 rate limited: KEYS the address's search counter; ARGV limit, window.
      "local limit = tonumber(ARGV[1])\n"
      "if limit <= 0 then return 0 end\n"
      "local n = redis.call('INCR', KEYS[1])\n"
      "if n == 1 then redis.call('EXPIRE', KEYS[1], ARGV[2]) end\n"
      "if n > limit then return 1 end return 0\n",
      std::string(kOverFunction) + kIndexMember + kSubmitFunction + kAdmitSubmitBatch,
      // {epoch, version}: KEYS the epoch and the version.
      "return {redis.call('GET', KEYS[1]) or '', redis.call('GET', KEYS[2]) or '0'}\n"};
  return texts;
}

// Scores arrive as strings and places as integers, so both are read here; nil or any other type
// gives 0.
int64_t integerOf(const redisReply* reply) {
  if (reply->type == REDIS_REPLY_INTEGER) return reply->integer;
  if (reply->type == REDIS_REPLY_STRING) return std::strtoll(reply->str, nullptr, 10);
  return 0;
}

std::string textOf(const redisReply* reply) {
  return reply->type == REDIS_REPLY_STRING ? std::string(reply->str, reply->len) : std::string();
}


}  // namespace

struct RedisStore::Connection {
  redisContext* context = nullptr;
  // Filled by acquire for each new connection, so a Redis that was restarted gets the scripts
  // again with the first new one.
  std::array<std::string, kScriptCount> sha;
  ~Connection() {
    if (context) redisFree(context);
  }
};

void RedisStore::ReplyDeleter::operator()(redisReply* reply) const { freeReplyObject(reply); }

RedisStore::RedisStore(std::string host, int port, AdmissionLimits limits, Ranking ranking, Metrics* metrics)
    : host_(std::move(host)),
      port_(port),
      limits_(limits),
      board_(ranking == Ranking::All ? kBoard : kVerified),
      metrics_(metrics) {
  for (int i = 0; i < kUploadWriters; ++i) writers_.emplace_back([this] { writeUploads(); });
}

RedisStore::~RedisStore() { close(); }

namespace {

std::string randomEpoch() {
  std::random_device random;
  std::string out;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", random());
    out += part;
  }
  return out;
}

// An idle connection has nothing to read: anything readable is the peer's close or an error.
bool stillOpen(const redisContext* context) {
  pollfd fd{context->fd, POLLIN, 0};
  return ::poll(&fd, 1, 0) == 0;
}

}  // namespace

bool RedisStore::loadScript(Connection& connection, int script) {
  Reply reply(static_cast<redisReply*>(redisCommand(connection.context, "SCRIPT LOAD %s", scripts()[script].c_str())));
  if (!reply || reply->type != REDIS_REPLY_STRING) return false;
  connection.sha[script] = textOf(reply.get());
  return true;
}

bool RedisStore::checkEpoch(Connection& connection) {
  std::string mine;
  {
    std::lock_guard lock(mutex_);
    mine = epoch_;
  }
  // The first server to find none writes one, with the time it began; every other server
  // reads it.
  std::string fresh = randomEpoch() + ":" + std::to_string(std::time(nullptr));
  Reply set(static_cast<redisReply*>(redisCommand(connection.context, "SET %s %s NX", kEpoch, fresh.c_str())));
  if (!set || set->type == REDIS_REPLY_ERROR) return false;
  Reply got(static_cast<redisReply*>(redisCommand(connection.context, "GET %s", kEpoch)));
  if (!got || got->type != REDIS_REPLY_STRING) return false;
  std::string now = textOf(got.get());
  if (now == mine) return true;
  std::lock_guard lock(mutex_);
  if (epoch_ != now && !epoch_.empty()) {
    // Redis came back empty (or was flushed): the board, the seen-set and the rate limits it
    // held are gone, and every server sharing it says so.
    std::time_t at = std::time(nullptr);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&at));
    dataLost_ = when;
    std::cerr << "pobbly-rankd: Redis at " << host_ << ":" << port_ << " lost its data (its epoch key changed at "
              << when << "): the board, seen-set and rate limits start again from what it holds now; restore it from "
              << "a backup and restart the servers\n";
    if (metrics_) metrics_->recordStoreDataLost();
    // The seen-set went with the data: a request stamped before the new epoch began may have
    // been taken already, and is refused as a replay (until its time stamp is stale anyway).
    auto colon = now.rfind(':');
    int64_t began = colon == std::string::npos ? 0 : std::strtoll(now.c_str() + colon + 1, nullptr, 10);
    lostAt_.store(began > 0 ? began : static_cast<int64_t>(at), std::memory_order_relaxed);
  }
  epoch_ = now;
  return true;
}

std::unique_ptr<RedisStore::Connection> RedisStore::connect() {
  auto connection = std::make_unique<Connection>();
  connection->context = redisConnectWithTimeout(host_.c_str(), port_, kConnectTimeout);
  if (!connection->context || connection->context->err) return nullptr;
  redisSetTimeout(connection->context, kCommandTimeout);
  for (int s = 0; s < kScriptCount; ++s)
    if (!loadScript(*connection, s)) return nullptr;
  // A new connection is made after Redis went away: that is when its data may have gone too.
  if (!checkEpoch(*connection) || !buildIndex(*connection)) return nullptr;
  return connection;
}

std::unique_ptr<RedisStore::Connection> RedisStore::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return nullptr;
    // Connections Redis closed while they waited (a restart) are dropped before use.
    while (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      if (stillOpen(connection->context)) return connection;
    }
  }
  return connect();
}

void RedisStore::release(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(mutex_);
  // A connection that is not kept is closed when the parameter goes out of scope, which also
  // handles those still in use during close.
  if (!closed_ && idle_.size() < kConnectionsKept) idle_.push_back(std::move(connection));
}

RedisStore::Reply RedisStore::run(Script script, const std::vector<std::string>& keys,
                                  const std::vector<std::string>& args) {
  auto connection = acquire();
  if (!connection) return nullptr;
  std::string keyCount = std::to_string(keys.size());
  std::vector<const char*> argv{"EVALSHA", connection->sha[script].c_str(), keyCount.c_str()};
  std::vector<size_t> lengths{7, connection->sha[script].size(), keyCount.size()};
  for (const auto* list : {&keys, &args})
    for (const std::string& item : *list) {
      argv.push_back(item.data());
      lengths.push_back(item.size());
    }
  auto send = [&] {
    argv[1] = connection->sha[script].c_str();
    lengths[1] = connection->sha[script].size();
    return Reply(static_cast<redisReply*>(
        redisCommandArgv(connection->context, static_cast<int>(argv.size()), argv.data(), lengths.data())));
  };
  Reply reply = send();
  // The script cache was emptied (SCRIPT FLUSH, a failover to a replica that never had them):
  // load the script again and run it once more.
  if (reply && !connection->context->err && reply->type == REDIS_REPLY_ERROR &&
      std::string_view(reply->str, reply->len).starts_with("NOSCRIPT") && loadScript(*connection, script))
    reply = send();
  // A broken connection is dropped; a script error (Redis still loading its data, out of
  // memory) leaves the connection usable but the operation failed.
  if (!reply || connection->context->err) return nullptr;
  release(std::move(connection));
  if (reply->type == REDIS_REPLY_ERROR) return nullptr;
  return reply;
}

std::vector<std::string> RedisStore::admissionKeys(std::string_view address, std::string_view imei,
                                                   const ReplayKey& replayKey) const {
  return {"pobbly:rate:a:" + std::string(address), "pobbly:rate:d:" + std::string(imei),
          "pobbly:seen:" + replayKey.text};
}

std::vector<std::string> RedisStore::admissionArgs(const ReplayKey& replayKey) const {
  return {std::to_string(limits_.perAddress), std::to_string(limits_.perDevice),
          std::to_string(limits_.rateWindowSeconds), std::to_string(replayKey.expires)};
}

Admission RedisStore::admissionOf(int64_t code) {
  switch (code) {
    case 0:
      return Admission::Admitted;
    case 1:
      return Admission::RateLimited;
    default:
      return Admission::Replayed;
  }
}

bool RedisStore::mayBeLostReplay(const ReplayKey& replayKey) const {
  const int64_t lost = lostAt_.load(std::memory_order_relaxed);
  return lost > 0 && replayKey.expires <= lost + limits_.replayWindowSeconds + 1;
}

Admission RedisStore::admit(std::string_view address, std::string_view imei, const ReplayKey& replayKey) {
  if (mayBeLostReplay(replayKey)) return Admission::Replayed;
  Reply reply = run(kAdmit, admissionKeys(address, imei, replayKey), admissionArgs(replayKey));
  if (!reply || reply->type != REDIS_REPLY_INTEGER) return Admission::Unavailable;
  return admissionOf(reply->integer);
}

std::optional<RankAnswer> RedisStore::rankOf(const redisReply* place, const redisReply* list) {
  if (list->type != REDIS_REPLY_ARRAY) return std::nullopt;
  RankAnswer answer;
  // The script answers -1 for a device without a record, and the place then stays empty.
  if (int64_t p = integerOf(place); p > 0) answer.place = p;
  for (size_t i = 0; i + 1 < list->elements; i += 2)
    answer.top.push_back({static_cast<int64_t>(i / 2 + 1), textOf(list->element[i]), integerOf(list->element[i + 1])});
  return answer;
}

std::optional<RankAnswer> RedisStore::rank(std::string_view imei, size_t count) {
  Reply reply = run(kRank, {board_, kMember, kName}, {std::string(imei), std::to_string(count)});
  if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements != 2) return std::nullopt;
  return rankOf(reply->element[0], reply->element[1]);
}

Admission RedisStore::admitAndRank(std::string_view address, std::string_view imei, size_t count,
                                   std::optional<RankAnswer>& answer) {
  Reply reply = run(kAdmitRank,
                    {"pobbly:rate:a:" + std::string(address), "pobbly:rate:d:" + std::string(imei), board_, kMember, kName},
                    {std::to_string(limits_.perAddress), std::to_string(limits_.perDevice),
                     std::to_string(limits_.rateWindowSeconds), std::string(imei), std::to_string(count)});
  if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements == 0) return Admission::Unavailable;
  Admission admission = admissionOf(integerOf(reply->element[0]));
  if (admission == Admission::Admitted && reply->elements == 3) answer = rankOf(reply->element[1], reply->element[2]);
  return admission;
}

std::optional<std::string> RedisStore::boardVersion() {
  Reply reply = run(kVersion, {kEpoch, kVersionKey}, {});
  if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements != 2) return std::nullopt;
  // With the epoch: a Redis that lost its data counts its versions from 0 again.
  return textOf(reply->element[0]) + ":" + textOf(reply->element[1]);
}

std::optional<TopPage> RedisStore::top(size_t offset, size_t limit, std::string_view search) {
  if (limit == 0) return TopPage{};
  // The names that begin with the search lie from the search up to the first text past all
  // its continuations.
  std::string from = foldName(search), to = from;
  while (!to.empty() && static_cast<unsigned char>(to.back()) == 0xFF) to.pop_back();
  if (to.empty())
    to = "+";
  else
    to.back() = static_cast<char>(static_cast<unsigned char>(to.back()) + 1);
  const char* index = board_ == kBoard ? kIndex : kVerifiedIndex;
  Reply reply = run(kTop, {board_, kName, kProven, index, kMember, kGameOf},
                    {std::to_string(offset), std::to_string(limit), from, search.empty() ? "" : to});
  if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements != 2 ||
      reply->element[1]->type != REDIS_REPLY_ARRAY)
    return std::nullopt;
  TopPage page;
  page.total = integerOf(reply->element[0]);
  const redisReply* list = reply->element[1];
  for (size_t i = 0; i + 4 < list->elements; i += 5)
    page.entries.push_back({integerOf(list->element[i + 2]), textOf(list->element[i]), integerOf(list->element[i + 1]),
                            integerOf(list->element[i + 3]) == 1, textOf(list->element[i + 4])});
  return page;
}

Admission RedisStore::admitSearch(std::string_view address) {
  Reply reply = run(kAdmitSearch, {"pobbly:rate:q:" + std::string(address)},
                    {std::to_string(limits_.perSearch), std::to_string(limits_.rateWindowSeconds)});
  if (!reply || reply->type != REDIS_REPLY_INTEGER) return Admission::Unavailable;
  return reply->integer == 0 ? Admission::Admitted : Admission::RateLimited;
}

bool RedisStore::buildIndex(Connection& connection) {
  Reply built(static_cast<redisReply*>(redisCommand(connection.context, "EXISTS %s", kIndexBuilt)));
  if (!built || built->type != REDIS_REPLY_INTEGER) return false;
  if (built->integer == 1) return true;
  // A board kept before the name index: indexed a thousand records at a time (each batch one
  // script, so Redis never stalls for long), then marked done. Uploads meanwhile index
  // themselves, and records only move up the board, so none is missed.
  for (int64_t from = 0;; from += kReindexBatch) {
    std::string start = std::to_string(from), count = std::to_string(kReindexBatch);
    const char* argv[] = {"EVALSHA", connection.sha[kReindex].c_str(), "6", kBoard, kName, kVerified,
                          kIndex, kVerifiedIndex, kIndexed, start.c_str(), count.c_str()};
    Reply done(static_cast<redisReply*>(redisCommandArgv(connection.context, 11, argv, nullptr)));
    if (!done || done->type != REDIS_REPLY_INTEGER) return false;
    if (done->integer < kReindexBatch) break;
  }
  Reply mark(static_cast<redisReply*>(redisCommand(connection.context, "SET %s 1", kIndexBuilt)));
  return mark && mark->type == REDIS_REPLY_STATUS;
}

void RedisStore::submit(Upload upload, std::function<void(bool)> done) {
  Reply reply = run(kSubmit, {kBoard, kMember, kName, kReached, kProven, kVerified, kIndex, kVerifiedIndex, kIndexed},
                    {upload.imei, std::to_string(upload.score), upload.name});
  done(reply && reply->type == REDIS_REPLY_INTEGER);
}

void RedisStore::admitAndSubmit(std::string_view address, std::string_view imei, const ReplayKey& replayKey,
                                Upload upload, std::function<void(Admission, bool)> done) {
  if (mayBeLostReplay(replayKey)) return done(Admission::Replayed, false);
  {
    std::lock_guard lock(uploadsMutex_);
    if (!stopping_) {
      uploads_.push_back({std::string(address), replayKey, std::move(upload), std::move(done)});
      uploadsWake_.notify_one();
      return;
    }
  }
  done(Admission::Unavailable, false);
}

void RedisStore::writeUploads() {
  std::vector<PendingUpload> batch;
  for (;;) {
    {
      std::unique_lock lock(uploadsMutex_);
      uploadsWake_.wait(lock, [&] { return stopping_ || !uploads_.empty(); });
      if (uploads_.empty()) return;
      while (!uploads_.empty() && batch.size() < kMaxUploadBatch) {
        batch.push_back(std::move(uploads_.front()));
        uploads_.pop_front();
      }
    }
    std::vector<std::string> keys{kBoard, kMember, kName, kReached, kProven, kVerified, kIndex, kVerifiedIndex,
                                  kIndexed};
    std::vector<std::string> args{std::to_string(limits_.perAddress), std::to_string(limits_.perDevice),
                                  std::to_string(limits_.rateWindowSeconds)};
    for (const PendingUpload& p : batch) {
      for (std::string& key : admissionKeys(p.address, p.upload.imei, p.replayKey)) keys.push_back(std::move(key));
      args.insert(args.end(), {std::to_string(p.replayKey.expires), p.upload.imei, std::to_string(p.upload.score),
                               p.upload.name});
    }
    Reply reply = run(kAdmitSubmit, keys, args);
    const bool answered = reply && reply->type == REDIS_REPLY_ARRAY && reply->elements == batch.size();
    for (size_t i = 0; i < batch.size(); ++i) {
      const Admission admission = answered ? admissionOf(integerOf(reply->element[i])) : Admission::Unavailable;
      batch[i].done(admission, admission == Admission::Admitted);
    }
    batch.clear();
  }
}

void RedisStore::prove(std::string_view imei, int64_t score, const ProvenGame& game,
                       std::function<void(Proving)> done) {
  const std::optional<GameId> id = gameIdOf(game.key);
  if (!id) return done(Proving::Failed);  // not a key proofGameKey makes
  const std::string idText = gameIdText(*id);
  Reply reply = run(kProve,
                    {kBoard, kMember, kProven, kVerified, "pobbly:game:" + game.key, kVerifiedIndex, kIndexed,
                     "pobbly:" + (game.ticket.empty() ? std::string("ticket:") : game.ticket), kGameOf,
                     kProofPrefix + idText, kProofTotals},
                    {std::string(imei), std::to_string(score), std::to_string(game.expires),
                     game.ticket.empty() ? "0" : "1", idText, game.bytes, game.version});
  if (!reply || reply->type != REDIS_REPLY_INTEGER) return done(Proving::Failed);
  done(reply->integer == 2 ? Proving::SeenGame : reply->integer == 3 ? Proving::TicketUsed : Proving::Kept);
}

std::optional<KeptGame> RedisStore::game(const GameId& id) {
  auto connection = acquire();
  if (!connection) return std::nullopt;
  const std::string key = kProofPrefix + gameIdText(id);
  Reply got(static_cast<redisReply*>(redisCommand(connection->context, "HMGET %s proof version", key.c_str())));
  if (!got || connection->context->err || got->type != REDIS_REPLY_ARRAY || got->elements != 2) return std::nullopt;
  release(std::move(connection));
  KeptGame kept;
  kept.found = got->element[0]->type == REDIS_REPLY_STRING;
  kept.bytes = textOf(got->element[0]);
  kept.version = textOf(got->element[1]);
  return kept;
}

std::optional<KeptGames> RedisStore::keptGames() {
  auto connection = acquire();
  if (!connection) return std::nullopt;
  Reply got(static_cast<redisReply*>(redisCommand(connection->context, "HMGET %s count bytes", kProofTotals)));
  if (!got || connection->context->err || got->type != REDIS_REPLY_ARRAY || got->elements != 2) return std::nullopt;
  release(std::move(connection));
  return KeptGames{integerOf(got->element[0]), integerOf(got->element[1])};
}

std::optional<std::string> RedisStore::ticketSecret(const std::string& made) {
  auto connection = acquire();
  if (!connection) return std::nullopt;
  Reply set(static_cast<redisReply*>(
      redisCommand(connection->context, "SET %s %b NX", kTicketSecret, made.data(), made.size())));
  if (!set || set->type == REDIS_REPLY_ERROR) return std::nullopt;
  Reply got(static_cast<redisReply*>(redisCommand(connection->context, "GET %s", kTicketSecret)));
  if (!got || got->type != REDIS_REPLY_STRING) return std::nullopt;
  std::string secret = textOf(got.get());
  release(std::move(connection));
  return secret;
}

bool RedisStore::healthy() {
  auto connection = acquire();
  if (!connection) return false;
  // The epoch too, so that a flush without a restart is noticed here as well.
  bool ok = checkEpoch(*connection) && !connection->context->err;
  if (ok) release(std::move(connection));
  return ok;
}

std::string RedisStore::degraded() {
  std::lock_guard lock(mutex_);
  if (dataLost_.empty()) return {};
  return "Redis lost its data at " + dataLost_ + "; the board starts again from what it holds";
}

void RedisStore::close() {
  // The uploads handed in are written first.
  {
    std::lock_guard lock(uploadsMutex_);
    stopping_ = true;
    uploadsWake_.notify_all();
  }
  for (std::thread& writer : writers_)
    if (writer.joinable()) writer.join();
  std::lock_guard lock(mutex_);
  closed_ = true;
  idle_.clear();
}

}  // namespace rankd
