#include "host/common/rank_failure_line.h"

#include <nlohmann/json.hpp>

#include "game/rank/rank_protocol.h"

namespace pobbly {

namespace {

// The word a refusal carries: the "status" of the JSON object after the reply's marker, in
// printable ASCII and at most 40 characters (a reply is the server's text, not ours).
std::string refusalWord(const std::string& body) {
  const size_t marker = body.find(rank::kMarker);
  if (marker == std::string::npos) return {};
  nlohmann::json reply = nlohmann::json::parse(body.substr(marker + rank::kMarker.size()), nullptr, false);
  if (!reply.is_object() || !reply.contains("status") || !reply["status"].is_string()) return {};
  std::string word = reply["status"].get<std::string>();
  if (word.size() > 40) word.resize(40);
  for (char& c : word)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
  return word;
}

}  // namespace

std::string rankFailureLine(const std::string& what, int status, const std::string& body, const std::string& error) {
  const bool ok = status >= 200 && status <= 299;
  if (ok && error.empty()) return {};
  const std::string head = "rank server: " + what;
  if (status == 0) return head + " failed: " + (error.empty() ? "no reply" : error) + " (the network or the server is down)";
  if (ok) return head + " failed: " + error;
  const std::string word = refusalWord(body);
  const std::string code = "HTTP " + std::to_string(status) + (word.empty() ? "" : " " + word);
  if (status >= 400 && status <= 499) return head + " refused by the server: " + code;
  return head + " failed on the server: " + code;
}

}  // namespace pobbly
