// The two requests of the rank server and the reading of its replies. A reply is text whose
// JSON part is one object after the first "~~~~~~"; anything before the marker is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pobbly::rank {

inline constexpr const char* kQueryPath = "/tools/tkxq/getrank.php";
inline constexpr const char* kUploadPath = "/tools/tkxq/setrank.php";
inline constexpr const char* kProofPath = "/api/proof";
inline constexpr const char* kTicketPath = "/api/ticket";
// A ticket is the server's text, kept in the proof as it came; a longer one is not a ticket.
inline constexpr size_t kMaxTicketBytes = 256;
inline constexpr const char* kRequestTag = "GET INFO";
inline constexpr std::string_view kMarker = "~~~~~~";
inline constexpr int kEntries = 10;
inline constexpr size_t kMaxNameBytes = 59;
// Replies are a few hundred bytes; a longer one is not the server's (the HTTP client's bound).
inline constexpr size_t kMaxReplyBytes = 64 * 1024;

// base + path + "?" + key=value pairs joined by "&", in the given order; each value
// percent-encoded, the keys and the path as written. A value the host did not give is empty.
std::string requestUrl(const std::string& base, std::string_view path,
                       const std::vector<std::pair<std::string_view, std::string>>& params);

// Texts from the host arrive as owned C strings, or nothing.
inline std::string textOrEmpty(const char* text) { return text ? text : ""; }

std::string rankQueryUrl(const std::string& base, const std::string& imei, const std::string& t,
                         const std::string& sign);
std::string scoreUploadUrl(const std::string& base, const std::string& imei, int32_t score, const std::string& name,
                           const std::string& t, const std::string& sign);
// The proof's POST: its body is the proof, the query its device, time stamp and signature.
std::string proofUrl(const std::string& base, const std::string& imei, const std::string& t, const std::string& sign);

// The ticket request at a game's start: signed as the rank query is.
std::string ticketUrl(const std::string& base, const std::string& imei, const std::string& t, const std::string& sign);

// The leaders as the menu holds them: entries keep their values until a reply fills them.
struct RankEntries {
  std::array<std::string, kEntries> names{};
  std::array<int32_t, kEntries> scores{};
};

enum class ReplyProblem {
  None,
  NoMarker,     // no "~~~~~~" in the body (an empty body too)
  BadJson,      // the text after the marker does not parse
  NotAnObject,  // it parses, but not as one object
  TooLarge,     // over kMaxReplyBytes
};
const char* problemText(ReplyProblem problem);

// Reads a rank query reply: "top10" elements fill the entries from the first, "myrank" sets
// the rank. Members are matched by exact name in any order; a missing or mistyped member leaves
// its field as it was; elements past the tenth are ignored; names are cut to 59 bytes on a
// character boundary. With a problem nothing is changed.
ReplyProblem readRankReply(std::string_view body, RankEntries& entries, int32_t& myRank);

// The "status" text of a score upload reply, when it has one that is a string.
struct UploadReply {
  ReplyProblem problem = ReplyProblem::None;
  std::optional<std::string> status;
};
UploadReply readUploadReply(std::string_view body);

// The "ticket" of a ticket reply whose status is "ok": a string of printable ASCII, 1 to
// kMaxTicketBytes long; nothing otherwise.
std::optional<std::string> readTicketReply(std::string_view body);

// The first bytes of a UTF-8 text, at most maxBytes, never ending inside a character.
std::string cutUtf8(std::string_view text, size_t maxBytes);

}  // namespace pobbly::rank
