// Reading and checking the game's two requests: the rank query and the score upload. Everything
// here is pure (the clock reading and the key are handed in), so the fuzz target and the unit
// tests drive it directly; the seen-set and the rate limits, which need shared state, are the
// store's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/src/status.h"

namespace rankd {

class SigningKey;

enum class Route { RankQuery, ScoreUpload, Proof, Ticket, Top, Game, Page, Play, Health, Metrics, Unknown };

// Paths the game asks for.
inline constexpr std::string_view kRankQueryPath = "/tools/tkxq/getrank.php";
inline constexpr std::string_view kScoreUploadPath = "/tools/tkxq/setrank.php";
inline constexpr std::string_view kProofPath = "/api/proof";
inline constexpr std::string_view kTicketPath = "/api/ticket";
// A kept game: kGamePath and its id.
inline constexpr std::string_view kGamePath = "/api/game/";

struct Target {
  bool valid = false;  // the request target is an origin-form URI
  Route route = Route::Unknown;
  std::string path;  // percent-decoded
  // Query parameters in the order sent, keys and values percent-decoded; a "+" is a space.
  std::vector<std::pair<std::string, std::string>> params;
};

Target parseTarget(std::string_view target);

struct GameRequest {
  bool upload = false;
  std::string imei;
  std::string time;  // t as sent, signed as it stands
  int64_t seconds = 0;
  std::string sign;
  std::string name;  // upload only
  std::string scoreText;
  int64_t score = 0;
  bool proof = false;       // a game's proof: the query's parameters over the proof's hash
  std::string proofSha256;  // of the proof's bytes, lowercase hex
};

struct CheckLimits {
  int64_t now = 0;  // the server's clock, Unix seconds
  int64_t windowSeconds = 300;
  int64_t maxScore = 0;
  const SigningKey* key = nullptr;
};

struct CheckResult {
  Status status = Status::BadRequest;
  GameRequest request;  // filled as far as it was read, for the access log
};

// Checks a rank query (upload = false) or a score upload from its decoded parameters: the set of
// parameters, the device id, the time stamp's form, the score and name, the signature over the
// message the game signs, then the time window.
CheckResult checkGameRequest(bool upload, const std::vector<std::pair<std::string, std::string>>& params,
                             const CheckLimits& limits);

// Checks the parameters of a game proof's POST: those of the rank query, with a signature over
// "imei=<id>&t=<t>&proof=<SHA-256 of the body>".
CheckResult checkProofRequest(const std::vector<std::pair<std::string, std::string>>& params, std::string proofSha256,
                              const CheckLimits& limits);

// The message a request's signature covers.
std::string signedMessage(const GameRequest& request);

// A player name: valid UTF-8, 1 to 10 characters, no control, bidirectional or separator
// characters nor noncharacters, and not only spaces and zero-width characters.
bool validName(std::string_view name);
// 32 lowercase hex characters.
bool validImei(std::string_view imei);

// The seen-set entry that makes a request acceptable only once: its key, kept until the moment
// its time stamp can no longer be accepted (t + the window, and a second for the one it is in).
struct ReplayKey {
  std::string text;
  int64_t expires = 0;  // Unix seconds
};
ReplayKey replayKey(const GameRequest& request, int64_t windowSeconds);
// A ticket request's: signed as a rank query is, it is kept apart from the queries' keys.
ReplayKey ticketReplayKey(const GameRequest& request, int64_t windowSeconds);

}  // namespace rankd
