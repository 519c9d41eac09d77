/*
 * Builds reply bodies as text from board entries, statuses and proof results. JSON values are
 * serialised through dump, and the replies meant for the game get kMarker in front, while
 * statusJson, topTenJson and topJson return bare JSON.
 */
#include "server/src/replies.h"

#include <nlohmann/json.hpp>

namespace rankd {

namespace {
std::string dump(const nlohmann::json& value) {
  // Bytes that are not valid UTF-8, as in a name, become U+FFFD, where the library's default
  // handler would throw. The -1 keeps the output on one line.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

std::string topTenJson(const std::vector<BoardEntry>& top) {
  nlohmann::json list = nlohmann::json::array();
  for (const BoardEntry& entry : top) list.push_back({{"name", entry.name}, {"score", entry.score}});
  return dump(list);
}

std::string rankReply(const RankAnswer& answer) {
  std::string body = std::string("pobbly rank\n") + kMarker + "{\"top10\":";
  // The list may come already serialised and then goes in unchanged, which is why this object is
  // joined as text.
  if (answer.topJson)
    body += *answer.topJson;
  else
    body += topTenJson(answer.top);
  if (answer.place) body += ",\"myrank\":" + std::to_string(*answer.place);
  body += '}';
  return body;
}

std::string statusJson(Status status) { return dump({{"status", word(status)}}); }

std::string statusReply(Status status) { return std::string(kMarker) + statusJson(status); }

std::string topJson(const TopPage& page, size_t offset) {
  nlohmann::json entries = nlohmann::json::array();
  for (const BoardEntry& entry : page.entries) {
    nlohmann::json row{{"place", entry.place}, {"name", entry.name}, {"score", entry.score},
                       {"verified", entry.verified}};
    // An unverified entry never shows a game id, even if it carries one.
    if (entry.verified && !entry.game.empty()) row["game"] = entry.game;
    entries.push_back(std::move(row));
  }
  return dump({{"total", page.total}, {"offset", offset}, {"entries", std::move(entries)}});
}

std::string verdictReply(ProofResult result) {
  if (result == ProofResult::Verified) return std::string(kMarker) + dump({{"status", "verified"}});
  return std::string(kMarker) + dump({{"status", "unverified"}, {"reason", proofResultName(result)}});
}

std::string badProofReply(std::string_view reason) {
  return std::string(kMarker) + dump({{"status", word(Status::BadProof)}, {"reason", reason}});
}

std::string ticketReply(std::string_view ticket) {
  return std::string(kMarker) + dump({{"status", "ok"}, {"ticket", ticket}});
}

std::string ticketsOffReply() { return std::string(kMarker) + R"({"status":"off"})"; }

}  // namespace rankd
