#include "server/src/redis_store.h"

#include <hiredis/hiredis.h>

#include <cstdlib>
#include <string>

namespace rankd {

namespace {

constexpr const char* kBoard = "pobbly:board";
constexpr const char* kMember = "pobbly:member";
constexpr const char* kName = "pobbly:name";
constexpr const char* kReached = "pobbly:reached";
constexpr const char* kProven = "pobbly:proven";
constexpr const char* kVerified = "pobbly:verified";
constexpr size_t kConnectionsKept = 64;
constexpr timeval kConnectTimeout{1, 0};
constexpr timeval kCommandTimeout{2, 0};

// Counts against both limits; the admission scripts then record the replay key unless it is
// there already, expiring at the moment its time stamp can no longer be accepted (EXAT: an
// absolute time on Redis's clock).
constexpr const char* kOverLimit = R"lua(
local function over(key, limit, window)
  if tonumber(limit) <= 0 then return false end
  local n = redis.call('INCR', key)
  if n == 1 then redis.call('EXPIRE', key, window) end
  return n > tonumber(limit)
end
local limited = over(KEYS[1], ARGV[1], ARGV[3]) or over(KEYS[2], ARGV[2], ARGV[3])
local replayed = not limited and not redis.call('SET', KEYS[3], '1', 'NX', 'EXAT', ARGV[4])
)lua";

// The first `count` records and the place of `imei`, into `out` and `place`.
constexpr const char* kRankBody = R"lua(
local entries = redis.call('ZREVRANGE', board, 0, count - 1, 'WITHSCORES')
local out = {}
for i = 1, #entries, 2 do
  out[#out + 1] = redis.call('HGET', names, string.sub(entries[i], 17)) or ''
  out[#out + 1] = entries[i + 1]
end
local place = -1
local member = redis.call('HGET', members, imei)
if member then
  local r = redis.call('ZREVRANK', board, member)
  if r then place = r + 1 end
end
)lua";

// Keeps the name; replaces the board member only for a better score, with a new tie number.
constexpr const char* kSubmitScript = R"lua(
local imei, score = ARGV[1], tonumber(ARGV[2])
redis.call('HSET', KEYS[3], imei, ARGV[3])
local old = redis.call('HGET', KEYS[2], imei)
if old then
  local best = redis.call('ZSCORE', KEYS[1], old)
  if best and tonumber(best) >= score then return 0 end
  redis.call('ZREM', KEYS[1], old)
  redis.call('ZREM', KEYS[6], old)
end
local member = string.format('%015d:%s', 999999999999999 - redis.call('INCR', KEYS[4]), imei)
redis.call('ZADD', KEYS[1], score, member)
redis.call('HSET', KEYS[2], imei, member)
local proven = redis.call('HGET', KEYS[5], imei)
if proven and tonumber(proven) == score then redis.call('ZADD', KEYS[6], score, member) end
return 1
)lua";

// Keeps the game's key unless it is kept already (then 2: the game proved a score before), and
// the better proven score; the device's record joins the verified board when its best score is
// the proven one. KEYS board, members, proven, verified, the game's key; ARGV imei, score, the
// game's expiry.
constexpr const char* kProveScript = R"lua(
if not redis.call('SET', KEYS[5], '1', 'NX', 'EXAT', ARGV[3]) then return 2 end
local imei, score = ARGV[1], tonumber(ARGV[2])
local old = redis.call('HGET', KEYS[3], imei)
if old and tonumber(old) >= score then return 0 end
redis.call('HSET', KEYS[3], imei, score)
local member = redis.call('HGET', KEYS[2], imei)
if member then
  local best = redis.call('ZSCORE', KEYS[1], member)
  if best and tonumber(best) == score then redis.call('ZADD', KEYS[4], score, member) end
end
return 1
)lua";

// {total, {name, score, place, verified, ...}}: a page of the board, or of the names containing
// ARGV[3] (lowercase) among the first ARGV[4] records; verified is 1 when the device's proven
// score (KEYS[3]) is its best.
constexpr const char* kTopScript = R"lua(
local offset, limit, search = tonumber(ARGV[1]), tonumber(ARGV[2]), ARGV[3]
local out = {}
local function verified(member, score)
  local proven = redis.call('HGET', KEYS[3], string.sub(member, 17))
  if proven and tonumber(proven) == tonumber(score) then return 1 end
  return 0
end
if search == '' then
  local entries = redis.call('ZREVRANGE', KEYS[1], offset, offset + limit - 1, 'WITHSCORES')
  for i = 1, #entries, 2 do
    out[#out + 1] = redis.call('HGET', KEYS[2], string.sub(entries[i], 17)) or ''
    out[#out + 1] = entries[i + 1]
    out[#out + 1] = offset + (i + 1) / 2
    out[#out + 1] = verified(entries[i], entries[i + 1])
  end
  return {redis.call('ZCARD', KEYS[1]), out}
end
local total, place, scan = 0, 0, tonumber(ARGV[4])
while place < scan do
  local entries = redis.call('ZREVRANGE', KEYS[1], place, place + 999, 'WITHSCORES')
  if #entries == 0 then break end
  for i = 1, #entries, 2 do
    place = place + 1
    local name = redis.call('HGET', KEYS[2], string.sub(entries[i], 17)) or ''
    if string.find(string.lower(name), search, 1, true) then
      if total >= offset and #out < 4 * limit then
        out[#out + 1] = name
        out[#out + 1] = entries[i + 1]
        out[#out + 1] = place
        out[#out + 1] = verified(entries[i], entries[i + 1])
      end
      total = total + 1
    end
  end
end
return {total, out}
)lua";

// The scripts, by RedisStore::Script.
const std::array<std::string, 6>& scripts() {
  static const std::array<std::string, 6> texts{
      // 0 admitted, 1 rate limited, 2 replayed.
      std::string(kOverLimit) + "if limited then return 1 elseif replayed then return 2 end return 0\n", kSubmitScript,
      // {place or -1, {name, score, ...}}: KEYS board, members, names; ARGV imei, count.
      std::string("local board, members, names = KEYS[1], KEYS[2], KEYS[3]\n"
                  "local imei, count = ARGV[1], tonumber(ARGV[2])\n") +
          kRankBody + "return {place, out}\n",
      kTopScript,
      // {1} rate limited, {2} replayed, or {0, place, {...}}: the admission's keys and
      // arguments, then the rank's.
      std::string(kOverLimit) + "if limited then return {1} elseif replayed then return {2} end\n" +
          "local board, members, names = KEYS[4], KEYS[5], KEYS[6]\n"
          "local imei, count = ARGV[5], tonumber(ARGV[6])\n" +
          kRankBody + "return {0, place, out}\n",
      kProveScript};
  return texts;
}

int64_t integerOf(const redisReply* reply) {
  if (reply->type == REDIS_REPLY_INTEGER) return reply->integer;
  if (reply->type == REDIS_REPLY_STRING) return std::strtoll(reply->str, nullptr, 10);
  return 0;
}

std::string textOf(const redisReply* reply) {
  return reply->type == REDIS_REPLY_STRING ? std::string(reply->str, reply->len) : std::string();
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

struct RedisStore::Connection {
  redisContext* context = nullptr;
  std::array<std::string, kScriptCount> sha;
  ~Connection() {
    if (context) redisFree(context);
  }
};

void RedisStore::ReplyDeleter::operator()(redisReply* reply) const { freeReplyObject(reply); }

RedisStore::RedisStore(std::string host, int port, AdmissionLimits limits, Ranking ranking)
    : host_(std::move(host)), port_(port), limits_(limits), board_(ranking == Ranking::All ? kBoard : kVerified) {}

RedisStore::~RedisStore() { close(); }

std::unique_ptr<RedisStore::Connection> RedisStore::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return nullptr;
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
  }
  auto connection = std::make_unique<Connection>();
  connection->context = redisConnectWithTimeout(host_.c_str(), port_, kConnectTimeout);
  if (!connection->context || connection->context->err) return nullptr;
  redisSetTimeout(connection->context, kCommandTimeout);
  for (int s = 0; s < kScriptCount; ++s) {
    auto* reply = static_cast<redisReply*>(redisCommand(connection->context, "SCRIPT LOAD %s", scripts()[s].c_str()));
    Reply held(reply);
    if (!reply || reply->type != REDIS_REPLY_STRING) return nullptr;
    connection->sha[s] = textOf(reply);
  }
  return connection;
}

void RedisStore::release(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(mutex_);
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
  Reply reply(static_cast<redisReply*>(
      redisCommandArgv(connection->context, static_cast<int>(argv.size()), argv.data(), lengths.data())));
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

Admission RedisStore::admit(std::string_view address, std::string_view imei, const ReplayKey& replayKey) {
  Reply reply = run(kAdmit, admissionKeys(address, imei, replayKey), admissionArgs(replayKey));
  if (!reply || reply->type != REDIS_REPLY_INTEGER) return Admission::Unavailable;
  return admissionOf(reply->integer);
}

std::optional<RankAnswer> RedisStore::rankOf(const redisReply* place, const redisReply* list) {
  if (list->type != REDIS_REPLY_ARRAY) return std::nullopt;
  RankAnswer answer;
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

Admission RedisStore::admitAndRank(std::string_view address, std::string_view imei, const ReplayKey& replayKey,
                                   size_t count, std::optional<RankAnswer>& answer) {
  std::vector<std::string> keys = admissionKeys(address, imei, replayKey);
  keys.insert(keys.end(), {board_, kMember, kName});
  std::vector<std::string> args = admissionArgs(replayKey);
  args.insert(args.end(), {std::string(imei), std::to_string(count)});
  Reply reply = run(kAdmitRank, keys, args);
  if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements == 0) return Admission::Unavailable;
  Admission admission = admissionOf(integerOf(reply->element[0]));
  if (admission == Admission::Admitted && reply->elements == 3) answer = rankOf(reply->element[1], reply->element[2]);
  return admission;
}

std::optional<TopPage> RedisStore::top(size_t offset, size_t limit, std::string_view search) {
  if (limit == 0) return TopPage{};
  Reply reply =
      run(kTop, {board_, kName, kProven},
          {std::to_string(offset), std::to_string(limit), lowerAscii(search), std::to_string(kMaxSearchScan)});
  if (!reply || reply->type != REDIS_REPLY_ARRAY || reply->elements != 2 ||
      reply->element[1]->type != REDIS_REPLY_ARRAY)
    return std::nullopt;
  TopPage page;
  page.total = integerOf(reply->element[0]);
  const redisReply* list = reply->element[1];
  for (size_t i = 0; i + 3 < list->elements; i += 4)
    page.entries.push_back({integerOf(list->element[i + 2]), textOf(list->element[i]), integerOf(list->element[i + 1]),
                            integerOf(list->element[i + 3]) == 1});
  return page;
}

void RedisStore::submit(Upload upload, std::function<void(bool)> done) {
  Reply reply = run(kSubmit, {kBoard, kMember, kName, kReached, kProven, kVerified},
                    {upload.imei, std::to_string(upload.score), upload.name});
  done(reply && reply->type == REDIS_REPLY_INTEGER);
}

void RedisStore::prove(std::string_view imei, int64_t score, const ProvenGame& game,
                       std::function<void(Proving)> done) {
  Reply reply = run(kProve, {kBoard, kMember, kProven, kVerified, "pobbly:game:" + game.key},
                    {std::string(imei), std::to_string(score), std::to_string(game.expires)});
  if (!reply || reply->type != REDIS_REPLY_INTEGER) return done(Proving::Failed);
  done(reply->integer == 2 ? Proving::SeenGame : Proving::Kept);
}

bool RedisStore::healthy() {
  auto connection = acquire();
  if (!connection) return false;
  Reply reply(static_cast<redisReply*>(redisCommand(connection->context, "PING")));
  bool ok = reply && !connection->context->err && reply->type == REDIS_REPLY_STATUS;
  if (ok) release(std::move(connection));
  return ok;
}

void RedisStore::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  idle_.clear();
}

}  // namespace rankd
