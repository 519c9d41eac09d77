#include "server/src/replies.h"

#include <nlohmann/json.hpp>

namespace rankd {

namespace {
std::string dump(const nlohmann::json& value) {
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
  if (answer.topJson)
    body += *answer.topJson;
  else
    body += topTenJson(answer.top);
  if (answer.place) body += ",\"myrank\":" + std::to_string(*answer.place);
  body += '}';
  return body;
}

std::string statusReply(Status status) { return std::string(kMarker) + dump({{"status", word(status)}}); }

std::string topJson(const TopPage& page, size_t offset) {
  nlohmann::json entries = nlohmann::json::array();
  for (const BoardEntry& entry : page.entries)
    entries.push_back(
        {{"place", entry.place}, {"name", entry.name}, {"score", entry.score}, {"verified", entry.verified}});
  return dump({{"total", page.total}, {"offset", offset}, {"entries", std::move(entries)}});
}

}  // namespace rankd
