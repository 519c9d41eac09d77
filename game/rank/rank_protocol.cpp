/*
 * Builds the URLs of the rank server's requests and reads the replies. The URL functions each hand
 * a path and an ordered parameter list to requestUrl. The reply readers share parseReply, which
 * bounds the size, finds the marker and insists on one JSON object, after which each reader picks
 * out its own members. Nothing here sends a request or keeps state between calls.
 */
#include "game/rank/rank_protocol.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "engine/services/url_encoding.h"

namespace pobbly::rank {

using nlohmann::json;

std::string requestUrl(const std::string& base, std::string_view path,
                       const std::vector<std::pair<std::string_view, std::string>>& params) {
  std::string url = base;
  url += path;
  // The first pair is joined with "?" and later ones with "&": base "B", path "/p" and the pairs
  // a=1, b=2 give "B/p?a=1&b=2". Without pairs no "?" is added.
  char joint = '?';
  for (const auto& [key, value] : params) {
    url += joint;
    url += key;
    url += '=';
    url += percentEncode(value);
    joint = '&';
  }
  return url;
}

std::string rankQueryUrl(const std::string& base, const std::string& imei, const std::string& t,
                         const std::string& sign) {
  return requestUrl(base, kQueryPath, {{"imei", imei}, {"t", t}, {"sign", sign}});
}

std::string scoreUploadUrl(const std::string& base, const std::string& imei, int32_t score, const std::string& name,
                           const std::string& t, const std::string& sign) {
  return requestUrl(base, kUploadPath,
                    {{"imei", imei}, {"score", std::to_string(score)}, {"name", name}, {"t", t}, {"sign", sign}});
}

std::string proofUrl(const std::string& base, const std::string& imei, const std::string& t, const std::string& sign) {
  return requestUrl(base, kProofPath, {{"imei", imei}, {"t", t}, {"sign", sign}});
}

std::string ticketUrl(const std::string& base, const std::string& imei, const std::string& t, const std::string& sign) {
  return requestUrl(base, kTicketPath, {{"imei", imei}, {"t", t}, {"sign", sign}});
}

const char* problemText(ReplyProblem problem) {
  switch (problem) {
    case ReplyProblem::None:
      return "read";
    case ReplyProblem::NoMarker:
      return "no ~~~~~~ marker in the reply";
    case ReplyProblem::BadJson:
      return "the reply's JSON does not parse";
    case ReplyProblem::NotAnObject:
      return "the reply's JSON is not an object";
    case ReplyProblem::TooLarge:
      return "the reply is too large";
  }
  // Reached only by a value outside the enum, as the switch returns for each enumerator.
  return "?";
}

std::string cutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // text[cut] is the first byte left out; if it is a continuation byte, the cut lies inside a
  // character. For the bytes 61 C3 A9 and a limit of 2, A9 moves the cut back to 1 and only "a"
  // remains.
  size_t cut = maxBytes;
  // Back up over continuation bytes (10xxxxxx) to the start of the character that would be cut.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut));
}

namespace {

ReplyProblem parseReply(std::string_view body, json& out) {
  // Checked first, so an overlong body is neither searched nor parsed.
  if (body.size() > kMaxReplyBytes) return ReplyProblem::TooLarge;
  size_t at = body.find(kMarker);
  if (at == std::string_view::npos) return ReplyProblem::NoMarker;
  std::string_view text = body.substr(at + kMarker.size());
  // With exceptions off, text that does not parse comes back as a discarded value, tested next.
  // The parser reads to the end of the text, so anything but whitespace after the object is
  // BadJson too.
  out = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (out.is_discarded()) return ReplyProblem::BadJson;
  if (!out.is_object()) return ReplyProblem::NotAnObject;
  return ReplyProblem::None;
}

// An integer member that fits 32 bits; others (strings, fractions, huge numbers) do not count.
std::optional<int32_t> int32Of(const json& v) {
  // Unsigned comes first because is_number_integer() is also true for unsigned values, and a huge
  // one read as int64_t could turn negative and pass for a small number. 2147483647 is accepted
  // here, 2147483648 is not.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return static_cast<int32_t>(u);
    return std::nullopt;
  }
  if (v.is_number_integer()) {
    auto i = v.get<int64_t>();
    if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
      return static_cast<int32_t>(i);
  }
  return std::nullopt;
}

}  // namespace

ReplyProblem readRankReply(std::string_view body, RankEntries& entries, int32_t& myRank) {
  json reply;
  // Returning before the loop is what leaves entries and myRank untouched when the reply has a
  // problem.
  if (ReplyProblem p = parseReply(body, reply); p != ReplyProblem::None) return p;
  for (const auto& [name, value] : reply.items()) {
    if (name == "top10" && value.is_array()) {
      size_t i = 0;
      for (const json& element : value) {
        if (i >= static_cast<size_t>(kEntries)) break;
        if (element.is_object()) {
          for (const auto& [field, v] : element.items()) {
            if (field == "name" && v.is_string())
              entries.names[i] = cutUtf8(v.get_ref<const std::string&>(), kMaxNameBytes);
            if (field == "score")
              if (auto score = int32Of(v)) entries.scores[i] = *score;
          }
        }
        // Counts elements that are not objects as well, so an entry's index stays its place in the
        // array: for ["x", {"name": "b"}] the "b" goes to names[1] and names[0] keeps its value.
        ++i;
      }
    } else if (name == "myrank") {
      if (auto rank = int32Of(value)) myRank = *rank;
    }
  }
  return ReplyProblem::None;
}

UploadReply readUploadReply(std::string_view body) {
  UploadReply out;
  json reply;
  out.problem = parseReply(body, reply);
  if (out.problem != ReplyProblem::None) return out;
  // A reply without a string "status" is still no problem, so callers must check status as well as
  // problem.
  if (auto it = reply.find("status"); it != reply.end() && it->is_string()) out.status = it->get<std::string>();
  return out;
}

std::optional<std::string> readTicketReply(std::string_view body) {
  json reply;
  if (parseReply(body, reply) != ReplyProblem::None) return std::nullopt;
  auto status = reply.find("status");
  auto ticket = reply.find("ticket");
  // A status that is not a string compares unequal to "ok", so it needs no type check of its own;
  // the ticket does, because get<std::string>() throws on another type.
  if (status == reply.end() || *status != "ok" || ticket == reply.end() || !ticket->is_string()) return std::nullopt;
  std::string text = ticket->get<std::string>();
  if (text.empty() || text.size() > kMaxTicketBytes) return std::nullopt;
  // The range leaves out the space (0x20) as well as control characters. Bytes from 0x80 up fail
  // whether char is signed or not: they are either negative or above 0x7e.
  for (char c : text)
    if (c < 0x21 || c > 0x7e) return std::nullopt;
  return text;
}

}  // namespace pobbly::rank
