/*
 * Turns a request target into a route and decoded parameters, and checks such parameters as a
 * signed game request. parseTarget does the first; checkGameRequest and checkProofRequest mark the
 * kind of request and share check for the second. The first rule that fails sets the status:
 * parameter names, then field forms, then the signature, then the time window. The signed message
 * and the replay keys are built from the fields check fills in.
 */
#include "server/src/game_request.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <charconv>

#include "server/src/signing_key.h"

namespace rankd {

namespace {

constexpr size_t kImeiLength = 32;
constexpr size_t kMaxNameCharacters = 10;

// Matches whole paths, apart from the prefixes kGamePath and "/play/"; "/play" is named beside its
// prefix so that "/playful" is not taken for Play.
Route routeOf(std::string_view path) {
  if (path == kRankQueryPath) return Route::RankQuery;
  if (path == kScoreUploadPath) return Route::ScoreUpload;
  if (path == "/") return Route::Page;
  if (path == "/api/top") return Route::Top;
  if (path == kProofPath) return Route::Proof;
  if (path == kTicketPath) return Route::Ticket;
  if (path.starts_with(kGamePath)) return Route::Game;
  if (path == "/healthz") return Route::Health;
  if (path == "/metrics") return Route::Metrics;
  if (path.starts_with("/play/") || path == "/play") return Route::Play;
  if (path == "/board.css" || path == "/board.js") return Route::Page;
  return Route::Unknown;
}

// Decimal digits only, no sign, fitting an int64.
bool parseDecimal(std::string_view text, int64_t& value) {
  // Eighteen digits at most, leading zeros included: 999999999999999999 is below the int64 limit
  // of about 9.2e18, so the conversion cannot overflow.
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

Target parseTarget(std::string_view target) {
  Target out;
  auto parsed = boost::urls::parse_origin_form(target);
  // A target that is not in origin form, such as "*", is returned as constructed.
  if (!parsed) return out;
  const boost::urls::url_view& url = *parsed;
  out.valid = true;
  // Decoded before it is routed, so "/%70lay" counts as "/play".
  out.path = url.path();
  out.route = routeOf(out.path);
  // A "+" is a space, as form encoders write one; the game sends a plus as "%2B".
  boost::urls::encoding_opts plusAsSpace(true, false, false);
  for (auto param : url.params(plusAsSpace)) out.params.emplace_back(std::move(param.key), std::move(param.value));
  return out;
}

// Upper-case hex is refused, so an id has a single spelling in signatures and replay keys.
bool validImei(std::string_view imei) {
  if (imei.size() != kImeiLength) return false;
  for (char c : imei)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

namespace {

// Characters a name may not hold: they reorder or hide the text around them on the board, break
// its lines, or are not characters at all.
struct CodeRange {
  uint32_t first, last;
};
constexpr CodeRange kRefusedInNames[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F},  // C0 controls, DEL and C1 controls
    {0x061C, 0x061C}, {0x200E, 0x200F},  // bidirectional marks
    {0x202A, 0x202E}, {0x2066, 0x2069},  // bidirectional embeddings, overrides and isolates
    {0x2028, 0x2029},                    // line and paragraph separators
    {0xFEFF, 0xFEFF},                    // byte order mark
    {0xFDD0, 0xFDEF},                    // noncharacters (with U+xFFFE and U+xFFFF below)
};

// Characters that show nothing by themselves: a name of these alone is refused.
constexpr CodeRange kBlankInNames[] = {
    {0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x115F, 0x1160}, {0x1680, 0x1680}, {0x180E, 0x180E},
    {0x2000, 0x200D}, {0x202F, 0x202F}, {0x205F, 0x2064}, {0x3000, 0x3000}, {0x3164, 0x3164},
    {0xFFA0, 0xFFA0},
};

template <size_t N>
bool inRanges(uint32_t cp, const CodeRange (&ranges)[N]) {
  for (const CodeRange& r : ranges)
    if (cp >= r.first && cp <= r.last) return true;
  return false;
}

}  // namespace

// Decodes the UTF-8 one code point a turn and stops at the first fault. The length limit counts
// code points, not bytes, so a letter followed by a combining mark takes two. An empty name fails
// because visible stays false.
bool validName(std::string_view name) {
  size_t characters = 0;
  bool visible = false;
  size_t i = 0;
  while (i < name.size()) {
    auto lead = static_cast<unsigned char>(name[i]);
    uint32_t cp;
    size_t length;
    if (lead < 0x80) {
      cp = lead;
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      cp = lead & 0x1F;
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      cp = lead & 0x0F;
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      cp = lead & 0x07;
      length = 4;
    } else {
      // A stray continuation byte, C0 or C1 (which could only start overlong forms, so two-byte
      // sequences need no check below), or F5 and up.
      return false;
    }
    // Tested before the continuation bytes are read, so a sequence cut off at the end of the name
    // is not read past it.
    if (i + length > name.size()) return false;
    // Each continuation byte adds six bits. For C3 A9 the lead leaves 0x03, and (0x03 << 6) | 0x29
    // gives 0xE9, "é".
    for (size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(name[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    // The mask finds the last two code points of each plane: 0x1FFFF & 0xFFFE is 0xFFFE.
    if (inRanges(cp, kRefusedInNames) || (cp & 0xFFFE) == 0xFFFE) return false;
    visible = visible || !inRanges(cp, kBlankInNames);
    i += length;
    if (++characters > kMaxNameCharacters) return false;
  }
  return visible;
}

// The field order is fixed here, whatever order the parameters came in, and the signer must build
// the same bytes. Numbers go in as the text received, so "007" is not signed as "7".
std::string signedMessage(const GameRequest& r) {
  std::string message = "imei=" + r.imei;
  if (r.upload) message += "&score=" + r.scoreText + "&name=" + r.name;
  message += "&t=" + r.time;
  if (r.proof) message += "&proof=" + r.proofSha256;
  return message;
}

// The second value is the first second at which check finds the request Stale: t=1000 with a
// window of 300 gives 1301, and 1000 < 1301 - 300.
ReplayKey replayKey(const GameRequest& r, int64_t windowSeconds) {
  return {r.imei + ':' + r.time + ':' + r.sign, r.seconds + windowSeconds + 1};
}

ReplayKey ticketReplayKey(const GameRequest& r, int64_t windowSeconds) {
  ReplayKey key = replayKey(r, windowSeconds);
  // Keeps this key apart from replayKey's for the same request, so that recording one does not use
  // up the other. A valid imei is hex and cannot begin this way.
  key.text.insert(0, "ticket:");
  return key;
}

namespace {

CheckResult check(GameRequest start, const std::vector<std::pair<std::string, std::string>>& params,
                  const CheckLimits& limits) {
  CheckResult result;
  const bool upload = start.upload;
  result.request = std::move(start);
  GameRequest& r = result.request;

  // Each parameter the request takes, present once; sign is judged with the signature.
  struct Slot {
    std::string_view key;
    std::string* value;
    bool needed;
    bool seen = false;
  };
  Slot slots[] = {{"imei", &r.imei, true},
                  {"t", &r.time, true},
                  {"sign", &r.sign, false},
                  {"score", &r.scoreText, upload},
                  {"name", &r.name, upload}};
  // score and name stand last so that a count of 3 leaves them out: sent without an upload, they
  // are UnknownParam.
  const size_t slotCount = upload ? 5 : 3;
  for (const auto& [key, value] : params) {
    Slot* slot = nullptr;
    for (size_t i = 0; i < slotCount; ++i)
      if (slots[i].key == key) slot = &slots[i];
    if (!slot) {
      result.status = Status::UnknownParam;
      return result;
    }
    if (slot->seen) {
      result.status = Status::RepeatedParam;
      return result;
    }
    slot->seen = true;
    *slot->value = value;
  }
  for (size_t i = 0; i < slotCount; ++i) {
    if (slots[i].needed && !slots[i].seen) {
      result.status = Status::MissingParam;
      return result;
    }
  }

  if (!validImei(r.imei)) {
    result.status = Status::BadImei;
    return result;
  }
  if (!parseDecimal(r.time, r.seconds)) {
    result.status = Status::BadTime;
    return result;
  }
  if (upload) {
    if (!parseDecimal(r.scoreText, r.score) || r.score > limits.maxScore) {
      result.status = Status::BadScore;
      return result;
    }
    if (!validName(r.name)) {
      result.status = Status::BadName;
      return result;
    }
  }
  // Without a key no request passes. The message is rebuilt from the texts stored above, so this
  // must follow the parameter loop.
  if (!limits.key || !limits.key->verify(signedMessage(r), r.sign)) {
    result.status = Status::BadSign;
    return result;
  }
  // Both edges pass: with now at 1000 and a window of 300, t may be 700 to 1300.
  if (r.seconds < limits.now - limits.windowSeconds) {
    result.status = Status::Stale;
    return result;
  }
  if (r.seconds > limits.now + limits.windowSeconds) {
    result.status = Status::Future;
    return result;
  }
  result.status = Status::Ok;
  return result;
}

}  // namespace

CheckResult checkGameRequest(bool upload, const std::vector<std::pair<std::string, std::string>>& params,
                             const CheckLimits& limits) {
  GameRequest r;
  r.upload = upload;
  return check(std::move(r), params, limits);
}

// The digest comes from the caller and not from the parameters. It enters signedMessage, so a
// signature holds for that digest alone.
CheckResult checkProofRequest(const std::vector<std::pair<std::string, std::string>>& params, std::string proofSha256,
                              const CheckLimits& limits) {
  GameRequest r;
  r.proof = true;
  r.proofSha256 = std::move(proofSha256);
  return check(std::move(r), params, limits);
}

}  // namespace rankd
