// Fuzz target of the game requests' reading and checking: the bytes are an HTTP request, read by
// the same Beast parser and bounds as the server, then its target is decoded and checked. The
// first byte chooses whether the harness also signs the request properly, so that the checks
// after the signature are reached too. Whatever passes must satisfy every rule.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/src/game_request.h"
#include "server/src/request_limits.h"
#include "server/src/signing_key.h"

namespace http = boost::beast::http;

namespace {
constexpr int64_t kNow = 1700000000;
constexpr int64_t kMaxScore = 1000000;

void require(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool signIt = data[0] & 1;
  static const rankd::SigningKey key("fuzz-key");

  http::request_parser<http::string_body> parser;
  parser.header_limit(rankd::kRequestHeaderLimit);
  parser.body_limit(rankd::kRequestBodyLimit);
  parser.eager(true);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(data + 1, size - 1), ec);
  if (ec || !parser.is_header_done()) return 0;

  rankd::Target target = rankd::parseTarget(parser.get().target());
  if (!target.valid) return 0;
  if (target.route != rankd::Route::RankQuery && target.route != rankd::Route::ScoreUpload) return 0;
  const bool upload = target.route == rankd::Route::ScoreUpload;
  rankd::CheckLimits limits{.now = kNow, .windowSeconds = 300, .maxScore = kMaxScore, .key = &key};
  rankd::CheckResult result = rankd::checkGameRequest(upload, target.params, limits);
  if (signIt) {
    // Put the right signature over what was read in place of the one sent.
    const std::string sign = key.sign(rankd::signedMessage(result.request));
    bool replaced = false;
    for (auto& [k, v] : target.params)
      if (k == "sign" && !replaced) v = sign, replaced = true;
    if (!replaced) target.params.emplace_back("sign", sign);
    result = rankd::checkGameRequest(upload, target.params, limits);
  }
  if (result.status == rankd::Status::Ok) {
    const rankd::GameRequest& r = result.request;
    require(rankd::validImei(r.imei));
    require(r.seconds >= kNow - 300 && r.seconds <= kNow + 300);
    require(key.verify(rankd::signedMessage(r), r.sign));
    if (upload) {
      require(rankd::validName(r.name));
      require(r.score >= 0 && r.score <= kMaxScore);
    }
  }
  return 0;
}
