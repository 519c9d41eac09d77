#include "server/src/proof_checker.h"

#include <algorithm>
#include <chrono>
#include <future>

#include "game/play/proof_check.h"
#include "game/proof/game_version.h"
#include "server/src/ticket.h"

namespace rankd {

namespace {

ProofResult resultOf(pobbly::StartRefusal refusal) {
  switch (refusal) {
    case pobbly::StartRefusal::Continued:
      return ProofResult::Continued;
    case pobbly::StartRefusal::StartScore:
      return ProofResult::StartScore;
    case pobbly::StartRefusal::StartGuide:
      return ProofResult::StartGuide;
    case pobbly::StartRefusal::UnknownSetting:
      return ProofResult::UnknownSetting;
    case pobbly::StartRefusal::SettingOutOfRange:
    case pobbly::StartRefusal::None:
      break;
  }
  return ProofResult::SettingOutOfRange;
}

ProofResult resultOf(const pobbly::ProofReplay& replay) {
  switch (replay.outcome) {
    case pobbly::ProofOutcome::Verified:
      return ProofResult::Verified;
    case pobbly::ProofOutcome::StartRefused:
      return resultOf(replay.startRefusal);
    case pobbly::ProofOutcome::NoEnd:
      return ProofResult::NoEnd;
    case pobbly::ProofOutcome::WrongEnd:
      return ProofResult::WrongEnd;
    case pobbly::ProofOutcome::WrongScore:
      return ProofResult::WrongScore;
  }
  return ProofResult::Malformed;
}

}  // namespace

ProofChecker::ProofChecker(ProofCheckOptions options, Store& store, Metrics& metrics)
    : options_(std::move(options)), store_(store), metrics_(metrics) {
  for (unsigned i = 0; i < std::max(1u, options_.workers); ++i) workers_.emplace_back([this] { work(); });
}

ProofChecker::~ProofChecker() { close(); }

bool ProofChecker::clockFits(int64_t start, uint64_t frames, int64_t t, int64_t windowSeconds,
                             int64_t maxAgeSeconds) {
  // The game's own length counts too: a long game started long before its upload.
  const int64_t played = static_cast<int64_t>(frames / 60);
  return start <= t + windowSeconds && start >= t - played - std::max(windowSeconds, maxAgeSeconds);
}

std::optional<ProofResult> ProofChecker::refusalBeforePlay(const pobbly::GameProof& proof, std::string_view imei,
                                                           int64_t t) const {
  // A proof is its device's only: bytes copied to another device prove nothing there.
  if (proof.device != imei) return ProofResult::OtherDevice;
  if (pobbly::StartCheck start = pobbly::checkStart(proof.settings); start.refusal != pobbly::StartRefusal::None)
    return resultOf(start.refusal);
  std::optional<int64_t> started = proof.startClock();
  if (!started || !clockFits(*started, proof.frames, t, options_.windowSeconds, options_.maxAgeSeconds))
    return ProofResult::BadClock;
  if (!options_.ticketSecret) return std::nullopt;
  // The start is the server's: the ticket it gave this device when the game began.
  if (proof.ticket.empty()) return ProofResult::NoTicket;
  std::optional<Ticket> ticket = readTicket(*options_.ticketSecret, proof.ticket);
  if (!ticket) return ProofResult::BadTicket;
  if (ticket->device != proof.device) return ProofResult::TicketOtherDevice;
  if (ticket->issued < *started - kTicketClockSeconds || ticket->issued > *started + kTicketClockSeconds)
    return ProofResult::TicketClock;
  return std::nullopt;
}

bool ProofChecker::submit(std::string proofBytes, std::string imei, int64_t t, Done done) {
  std::lock_guard lock(mutex_);
  if (closing_ || queue_.size() >= options_.queue) return false;
  queue_.push_back({std::move(proofBytes), std::move(imei), t, std::move(done)});
  metrics_.proofsWaitingChanged(1);
  wake_.notify_one();
  return true;
}

void ProofChecker::stopTaking() {
  std::deque<Job> queued;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    queued.swap(queue_);
  }
  for (Job& job : queued) {
    metrics_.recordProof(ProofResult::Busy, 0);
    job.done({.result = ProofResult::Busy, .stored = true});
    metrics_.proofsWaitingChanged(-1);
  }
}

void ProofChecker::close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    wake_.notify_all();
  }
  for (auto& w : workers_)
    if (w.joinable()) w.join();
  workers_.clear();
}

void ProofChecker::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    check(job);
    metrics_.proofsWaitingChanged(-1);
  }
}

void ProofChecker::check(Job& job) {
  auto started = std::chrono::steady_clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
  ProofVerdict verdict;
  std::string error;
  std::optional<pobbly::GameProof> proof = pobbly::decodeProof(job.proofBytes, options_.bounds, error);
  if (!proof) {
    verdict.result = ProofResult::Malformed;  // not expected: it read once before it was queued
  } else if (std::optional<ProofResult> refused = refusalBeforePlay(*proof, job.imei, job.t)) {
    verdict.result = *refused;
  } else {
    verdict.result = resultOf(pobbly::replayProof(*proof, options_.assetsDir));
  }
  if (verdict.result == ProofResult::Verified) {
    // A game proves one score once, however it is posted again (another time stamp, other
    // bytes of the same game): it is kept until no proof of it could be accepted any more.
    // The latest time stamp clockFits takes is start + length + the age; the server's clock
    // takes that stamp for another window.
    const int64_t played = static_cast<int64_t>(proof->frames / 60);
    const int64_t age = std::max(options_.windowSeconds, options_.maxAgeSeconds);
    ProvenGame game{pobbly::proofGameKey(*proof), *proof->startClock() + played + age + options_.windowSeconds + 1, {},
                    // Kept as posted, so the game served from it is the one this build played.
                    std::move(job.proofBytes), std::string(pobbly::kGameVersion)};
    // Its ticket is claimed with it, for as long as a proof of a game started at the ticket's
    // time could be accepted.
    if (options_.ticketSecret) {
      game.expires += kTicketClockSeconds;
      game.ticket = ticketClaimKey(*readTicket(*options_.ticketSecret, proof->ticket));
    }
    std::promise<Proving> kept;
    store_.prove(job.imei, proof->finalScore, game, [&kept](Proving proving) { kept.set_value(proving); });
    const Proving proving = kept.get_future().get();
    verdict.stored = proving != Proving::Failed;
    if (!verdict.stored) metrics_.recordStoreError();
    if (proving == Proving::SeenGame) verdict.result = ProofResult::SeenGame;
    if (proving == Proving::TicketUsed) verdict.result = ProofResult::TicketUsed;
  }
  metrics_.recordProof(verdict.result, seconds());
  job.done(verdict);
}

}  // namespace rankd
