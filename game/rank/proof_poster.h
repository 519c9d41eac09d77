// Posts the proofs of finished games to the rank server from a scene's layer, through the
// outbox (proof_outbox.h): a game's proof is kept before it is posted, and stays kept until
// the server answers it with a verdict or refuses it. A reply that says "later" (a 5xx, a 408
// or 429, no reply at all, a 200 that carries no verdict) keeps it for the next start or the
// next game. A proof waiting for its reply is not posted again by the same layer; a layer's
// requests end with it (the HTTP client cancels them), and their proofs stay kept.
#pragma once

#include <set>
#include <string>

namespace pobbly {

class BasicActivity;
struct HttpResponse;

// What a reply to a proof's post means for the proof kept.
enum class ProofAnswer {
  Verdict,  // 200 with a "verified" or "unverified" status: the server has checked it
  Refused,  // a 4xx that is no "try later": posting it again cannot help
  Later,    // anything else: post it again later
};
ProofAnswer judgeProofReply(const HttpResponse& response);

class ProofPoster {
 public:
  explicit ProofPoster(BasicActivity& layer) : layer_(layer) {}
  ProofPoster(const ProofPoster&) = delete;
  ProofPoster& operator=(const ProofPoster&) = delete;

  // A finished game's proof: kept for posting when a rank server is named and the host signs
  // proofs; without either nothing is kept and nothing will be sent.
  void keep(std::string bytes);
  // Whether proofs wait to be posted (a rank server named, proofs kept).
  bool anyKept();
  // Posts every kept proof that is not waiting for a reply already, each signed afresh.
  void postKept();

 private:
  void answered(const std::string& sha256, const std::string& bytes, const HttpResponse& response);

  BasicActivity& layer_;
  std::set<std::string> inFlight_;  // the SHA-256 of each proof posted and not yet answered
};

}  // namespace pobbly
