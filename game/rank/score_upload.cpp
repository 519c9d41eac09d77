// The score upload at the end of every game, and again once a name has been entered.
#include <string>

#include "engine/core/director.h"
#include "engine/core/sha256.h"
#include "engine/services/http_client.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "game/board/new_game_view.h"
#include "game/proof/game_proof.h"
#include "game/rank/rank_protocol.h"
#include "game/store/keys.h"

namespace pobbly {

void NewGameView::rankAtGameEnd(int32_t final) {
  auto& settings = director_.settings();
  if (final > settings.getInt(keys::kMaxNum, 0)) {
    settings.setInt(keys::kMaxNum, final);
    settings.flush();
    if (settings.getInt(keys::kIsTian, 0) == 0) InPutGameName();
  }
  RankCallback();
  sendProof(final);
}

void NewGameView::RankCallback() { HttpJsonRank(); }

void NewGameView::sendProof(int32_t final) {
  // The recording ends here, before the host's time stamps for the requests read the clock. The
  // proof names the device that played it: the server takes it only from that device. With no
  // rank server (tests, replays without one) nothing is sent, and the host is not asked.
  const bool sending = !director_.rankServer().empty();
  const std::string imei = sending ? rank::textOrEmpty(getImei().get()) : std::string();
  finishedProof_ = proof_.finish(final, imei);
  if (!finishedProof_ || !sending) return;
  std::string body = encodeProof(*finishedProof_);
  Log& log = director_.log();
  if (body.empty()) {
    log.write("proof: cannot compress the game's proof");
    return;
  }
  const std::string t = rank::textOrEmpty(getTime().get());
  const std::string sign = rank::textOrEmpty(getProofSign(sha256Hex(body)).get());
  if (sign.empty()) {
    log.write("proof: the host signs no proofs; not sent");
    return;
  }
  director_.http().send({rank::proofUrl(director_.rankServer(), imei, t, sign), rank::kRequestTag, std::move(body)},
                        weak_from_this(), [this](const HttpResponse& response) { ProofCallback(response); });
}

void NewGameView::ProofCallback(const HttpResponse& response) {
  // The server's verdict is its own business; the game only notes what came back.
  if (!response.succeeded)
    director_.log().write("proof upload failed: " + response.error);
  else
    director_.log().write("proof: " + response.body.substr(0, 200));
}

void NewGameView::HttpJsonRank() {
  auto& settings = director_.settings();
  // Every value afresh, for this request.
  const std::string imei = rank::textOrEmpty(getImei().get());
  const int32_t score = settings.getInt(keys::kMaxNum, 0);
  const std::string name = settings.getString(keys::kName, "Jim");
  const std::string t = rank::textOrEmpty(getTime().get());
  const std::string sign = rank::textOrEmpty(getSetSign().get());
  const std::string url = rank::scoreUploadUrl(director_.rankServer(), imei, score, name, t, sign);
  // The book holds the layer weakly: the reply reaches this layer only while it is on screen.
  director_.http().send({url, rank::kRequestTag, {}}, weak_from_this(),
                        [this](const HttpResponse& response) { HttpCallback(response); });
}

void NewGameView::HttpCallback(const HttpResponse& response) {
  Log& log = director_.log();
  if (!response.succeeded) {
    log.write("rank upload failed: " + response.error);
    return;
  }
  rank::UploadReply reply = rank::readUploadReply(response.body);
  if (reply.problem != rank::ReplyProblem::None) {
    log.write(std::string("rank upload: ") + rank::problemText(reply.problem));
    return;
  }
  if (reply.status && *reply.status != "ok") log.write("false");
}

}  // namespace pobbly
