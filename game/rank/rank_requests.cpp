/*
 * Builds the rank server's requests as values and sends none of them. Each builder asks the layer
 * for the device text, the time stamp and a signature, then passes them with the director's rank
 * server to a URL builder in rank. The host is asked through blocking calls on the layer, so a
 * request is ready as soon as its builder returns.
 */
#include "game/rank/rank_requests.h"

#include "engine/core/director.h"
#include "engine/services/settings_store.h"
#include "game/rank/rank_protocol.h"
#include "game/scene_kit/basic_activity.h"
#include "game/scene_kit/game_services.h"
#include "game/store/keys.h"

namespace pobbly {

HttpRequest bestScoreUpload(BasicActivity& layer) {
  Director& d = layer.director();
  auto& settings = d.settings();
  const std::string imei = rank::textOrEmpty(layer.getImei().get());
  const int32_t score = settings.getInt(keys::kMaxNum, 0);
  // The key and default of name and score have to stay those of getSetSign, which reads the same
  // settings itself: the signature is made over that pair, and the URL must carry the same one.
  const std::string name = settings.getString(keys::kName, "Jim");
  const std::string t = rank::textOrEmpty(layer.getTime().get());
  const std::string sign = rank::textOrEmpty(layer.getSetSign().get());
  return {rank::scoreUploadUrl(gameServices(d).rankServer, imei, score, name, t, sign), rank::kRequestTag, {}};
}

HttpRequest ticketRequest(BasicActivity& layer) {
  const std::string imei = rank::textOrEmpty(layer.getImei().get());
  const std::string t = rank::textOrEmpty(layer.getTime().get());
  const std::string sign = rank::textOrEmpty(layer.getSign().get());
  return {rank::ticketUrl(gameServices(layer.director()).rankServer, imei, t, sign), rank::kRequestTag, {}};
}

// The bytes are not hashed here, so the caller must pass the digest of exactly these bytes.
std::optional<HttpRequest> proofPost(BasicActivity& layer, std::string bytes, const std::string& sha256) {
  const std::string imei = rank::textOrEmpty(layer.getImei().get());
  const std::string t = rank::textOrEmpty(layer.getTime().get());
  const std::string sign = rank::textOrEmpty(layer.getProofSign(sha256).get());
  if (sign.empty()) return std::nullopt;
  return HttpRequest{rank::proofUrl(gameServices(layer.director()).rankServer, imei, t, sign), rank::kRequestTag,
                     std::move(bytes)};
}

}  // namespace pobbly
