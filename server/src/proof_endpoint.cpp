#include "server/src/proof_endpoint.h"

#include <optional>

#include "engine/core/sha256.h"
#include "game/proof/game_proof.h"
#include "server/src/replies.h"

namespace rankd {

namespace {

// What a proof refused as it was read counts as.
ProofResult refusalResult(pobbly::ProofRefusal refusal) {
  switch (refusal) {
    case pobbly::ProofRefusal::OverBound:
      return ProofResult::TooLarge;
    case pobbly::ProofRefusal::UnknownVersion:
      return ProofResult::UnknownVersion;
    case pobbly::ProofRefusal::OldVersion:
      return ProofResult::OldVersion;
    case pobbly::ProofRefusal::Malformed:
      break;
  }
  return ProofResult::Malformed;
}

}  // namespace

void answerProof(Request& request, Responder& responder, EndpointContext& context) {
  const std::string& body = request.message.body();
  Services& services = context.services;
  CheckResult checked = checkProofRequest(request.target.params, pobbly::sha256Hex(body), context.checkLimits());
  GameRequest& r = checked.request;
  request.record.imei = r.imei;
  request.record.time = r.time;
  if (checked.status != Status::Ok) return responder.reply(Endpoint::Proof, checked.status, statusReply(checked.status));
  std::string error;
  pobbly::ProofRefusal refusal = pobbly::ProofRefusal::Malformed;
  std::optional<pobbly::GameProof> proof = pobbly::decodeProof(body, services.proofs.bounds(), error, &refusal);
  if (!proof) {
    services.metrics.recordProof(refusalResult(refusal), 0);
    return responder.reply(Endpoint::Proof, Status::BadProof, badProofReply(error));
  }
  request.record.score = std::to_string(proof->finalScore);
  // Judged without playing (another device's, a start the table refuses, a clock that does not
  // fit): answered once admitted, with no worker's time spent.
  const std::optional<ProofResult> refused = services.proofs.refusalBeforePlay(*proof, r.imei, r.seconds);
  // What was read goes now: the proof waits for its worker as the bytes it came as.
  proof.reset();

  context.storePool.run([&context, r = std::move(r), rateKey = request.rateKey, bytes = body,
                         answer = responder.defer(Endpoint::Proof), refused]() mutable {
    Services& services = context.services;
    const ReplayKey key = replayKey(r, services.options.limits.replayWindowSeconds);
    if (answeredRefusal(services.store.admit(rateKey, r.imei, key), answer)) return;
    if (refused) {
      services.metrics.recordProof(*refused, 0);
      return answer(Status::Ok, verdictReply(*refused));
    }
    bool queued = services.proofs.submit(std::move(bytes), r.imei, r.seconds, [answer](const ProofVerdict& v) {
      if (!v.stored) return answer(Status::Unavailable, {});
      // Not played: taken out of the queue by a stop.
      if (v.result == ProofResult::Busy) return answer(Status::Busy, statusReply(Status::Busy));
      answer(Status::Ok, verdictReply(v.result));
    });
    if (!queued) {
      services.metrics.recordProof(ProofResult::Busy, 0);
      answer(Status::Busy, statusReply(Status::Busy));
    }
  });
}

void refuseProofTooLarge(Responder& responder, EndpointContext& context) {
  context.services.metrics.recordProof(ProofResult::TooLarge, 0);
  responder.reply(Endpoint::Proof, Status::BodyTooLarge, statusReply(Status::BodyTooLarge));
}

}  // namespace rankd
