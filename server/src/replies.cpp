#include "server/src/replies.h"

#include <nlohmann/json.hpp>

namespace rankd {

namespace {
std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

std::string rankReply(const RankAnswer& answer) {
  nlohmann::json top = nlohmann::json::array();
  for (const BoardEntry& entry : answer.top) top.push_back({{"name", entry.name}, {"score", entry.score}});
  nlohmann::json body = {{"top10", std::move(top)}};
  if (answer.place) body["myrank"] = *answer.place;
  return std::string("pobbly rank\n") + kMarker + dump(body);
}

std::string statusReply(Status status) { return std::string(kMarker) + dump({{"status", word(status)}}); }

std::string topJson(const TopPage& page, size_t offset) {
  nlohmann::json entries = nlohmann::json::array();
  for (const BoardEntry& entry : page.entries)
    entries.push_back({{"place", entry.place}, {"name", entry.name}, {"score", entry.score}});
  return dump({{"total", page.total}, {"offset", offset}, {"entries", std::move(entries)}});
}

}  // namespace rankd
