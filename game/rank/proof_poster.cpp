/*
 * Takes finished games' proofs through the outbox to the rank server and decides from each reply
 * whether a proof is dropped or stays. keep() only stores a proof; postKept() must be called to
 * send it. answered() receives each reply and drops the proof unless it is to be posted later.
 * Between sending and reply the proof's hash is in inFlight_, which stops a repeated postKept()
 * from sending it twice.
 */
#include "game/rank/proof_poster.h"

#include "engine/core/director.h"
#include "engine/core/sha256.h"
#include "engine/services/clock.h"
#include "engine/services/http_client.h"
#include "engine/services/log.h"
#include "game/rank/proof_outbox.h"
#include "game/rank/rank_protocol.h"
#include "game/rank/rank_requests.h"
#include "game/scene_kit/basic_activity.h"
#include "game/scene_kit/game_services.h"

namespace pobbly {

ProofAnswer judgeProofReply(const HttpResponse& response) {
  if (response.succeeded && response.status == 200) {
    const rank::UploadReply reply = rank::readUploadReply(response.body);
    // A 200 without a verdict is no answer of the rank server's (a captive portal, a proxy).
    if (reply.problem == rank::ReplyProblem::None && reply.status &&
        (*reply.status == "verified" || *reply.status == "unverified"))
      return ProofAnswer::Verdict;
    return ProofAnswer::Later;
  }
  // 408 and 429 are HTTP's own "try again later".
  if (response.status >= 400 && response.status <= 499 && response.status != 408 && response.status != 429)
    return ProofAnswer::Refused;
  return ProofAnswer::Later;
}

void ProofPoster::keep(std::string bytes) {
  Director& d = layer_.director();
  if (gameServices(d).rankServer.empty()) return;
  // A build that cannot sign a proof never sends one: nothing to keep for it.
  if (!layer_.getProofSign(sha256Hex(bytes))) {
    d.log().write("proof: the host signs no proofs; not sent");
    return;
  }
  if (!ProofOutbox(d.settings(), d.log()).keep(std::move(bytes), d.clock().nowSeconds()))
    d.log().write("proof: over the rank server's bound; not sent");
}

bool ProofPoster::anyKept() {
  Director& d = layer_.director();
  return !gameServices(d).rankServer.empty() && !ProofOutbox(d.settings(), d.log()).proofs(d.clock().nowSeconds()).empty();
}

void ProofPoster::postKept() {
  Director& d = layer_.director();
  if (gameServices(d).rankServer.empty()) return;
  // The loop works on its own copy of the list, so moving the bytes out below does not touch the
  // stored outbox.
  for (KeptProof& kept : ProofOutbox(d.settings(), d.log()).proofs(d.clock().nowSeconds())) {
    const std::string sha = sha256Hex(kept.bytes);
    if (inFlight_.contains(sha)) continue;
    std::optional<HttpRequest> post = proofPost(layer_, kept.bytes, sha);
    if (!post) {
      d.log().write("proof: the host signs no proofs; not sent");
      // Ends the loop instead of going on to the next proof, since a host that signs nothing would
      // fail for each of them; they all stay kept.
      return;
    }
    // Entered before the send, so that even a reply delivered during send() would find the hash to
    // erase.
    inFlight_.insert(sha);
    // The callback holds a bare this, and the request is tied to the layer, not to the poster, so
    // the poster must live as long as its layer.
    d.http().send(std::move(*post), layer_.weak_from_this(),
                  [this, sha, bytes = std::move(kept.bytes)](const HttpResponse& r) { answered(sha, bytes, r); });
  }
}

void ProofPoster::answered(const std::string& sha256, const std::string& bytes, const HttpResponse& response) {
  // Erased for every outcome: a proof judged Later could otherwise not be posted again by this
  // poster.
  inFlight_.erase(sha256);
  Director& d = layer_.director();
  Log& log = d.log();
  switch (judgeProofReply(response)) {
    case ProofAnswer::Verdict:
      log.write("proof: " + response.body.substr(0, 200));
      break;
    case ProofAnswer::Refused:
      log.write("proof refused: " + response.body.substr(0, 200));
      break;
    case ProofAnswer::Later:
      log.write("proof upload failed: " + (response.error.empty() ? response.body.substr(0, 200) : response.error) +
                "; kept to post again later");
      // Leaves before the drop below, which is what keeps the proof in the outbox.
      return;
  }
  ProofOutbox(d.settings(), log).drop(bytes, d.clock().nowSeconds());
}

}  // namespace pobbly
