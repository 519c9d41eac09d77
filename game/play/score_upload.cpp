// The score upload at the end of every game, and again once a name has been entered, and the
// game's proof, kept and posted after the upload's answer (game/rank/proof_poster.h).
#include <string>

#include "engine/core/director.h"
#include "engine/services/http_client.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "game/play/new_game_view.h"
#include "game/proof/game_proof.h"
#include "game/rank/rank_protocol.h"
#include "game/rank/rank_requests.h"
#include "game/scene_kit/game_services.h"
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
  keepProof(final);
}

void NewGameView::RankCallback() { HttpJsonRank(); }

void NewGameView::keepProof(int32_t final) {
  // The recording ends here, before the host's time stamps for the requests read the clock. The
  // proof names the device that played it: the server takes it only from that device. With no
  // rank server (tests, replays without one, the checker) nothing is kept or sent, and the host
  // is not asked.
  const bool sending = !gameServices(director_).rankServer.empty();
  const std::string imei = sending ? rank::textOrEmpty(getImei().get()) : std::string();
  finishedProof_ = proof_.finish(final, imei);
  if (!finishedProof_ || !sending) return;
  std::string body = encodeProof(*finishedProof_);
  if (body.empty()) {
    director_.log().write("proof: cannot compress the game's proof");
    return;
  }
  proofPoster_.keep(std::move(body));
}

void NewGameView::HttpJsonRank() {
  // The book holds the layer weakly: the reply reaches this layer only while it is on screen.
  director_.http().send(bestScoreUpload(*this), weak_from_this(),
                        [this](const HttpResponse& response) { HttpCallback(response); });
}

void NewGameView::HttpCallback(const HttpResponse& response) {
  // The proofs follow the score they prove, whatever its upload's answer: the server has seen
  // the score by the time it reads them.
  proofPoster_.postKept();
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
