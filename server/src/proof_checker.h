// Checks games' proofs off the request threads: a bounded pool of workers plays each proof
// again through the game's own code (pobbly_game_headless) and, when the game ends with the
// score it claims, keeps that score as the device's proven score in the store. What can be
// judged without playing (the device, the start table, the clock) is judged first, on the
// request thread too. No verdict depends on the machine's clock or load: a replay's only bound
// is the proof's own frames, and a proof that finds no room waits to be posted again. A proof waits
// in the queue as the bytes it was posted as (maxCompressedBytes at most) and is read again by
// its worker, so a full queue holds little; read, it may take hundreds of times as much.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/proof/game_proof.h"
#include "server/src/metrics.h"
#include "server/src/signing_key.h"
#include "server/src/store.h"

namespace rankd {

struct ProofCheckOptions {
  unsigned workers = 1;
  size_t queue = 256;
  int64_t windowSeconds = 300;  // how far the start clock may lie after the time stamp
  // How long before its time stamp a game may have started (its own length aside): a proof the
  // game keeps is sent again, re-signed, on its next start or after its next game.
  int64_t maxAgeSeconds = 7 * 24 * 3600;
  std::string assetsDir;
  pobbly::ProofBounds bounds;  // what a proof may hold
  // With a ticket secret, only a proof whose game started with a ticket of these servers' is
  // played: issued to its device, unused, its time within kTicketClockSeconds of the start
  // clock. Without, a proof's ticket is not looked at.
  const SigningKey* ticketSecret = nullptr;
};

struct ProofVerdict {
  ProofResult result = ProofResult::Malformed;
  bool stored = true;  // false: verified, but the store could not keep it
};

class ProofChecker {
 public:
  using Done = std::function<void(const ProofVerdict&)>;
  ProofChecker(ProofCheckOptions options, Store& store, Metrics& metrics);
  ~ProofChecker();
  ProofChecker(const ProofChecker&) = delete;
  ProofChecker& operator=(const ProofChecker&) = delete;

  // Queues a checked request's proof, as posted (it has been read within the bounds once
  // already); `t` is its time stamp. False when the queue is full (`done` is then never
  // called); otherwise `done` is called once, from a worker.
  bool submit(std::string proofBytes, std::string imei, int64_t t, Done done);
  const pobbly::ProofBounds& bounds() const { return options_.bounds; }
  // The tickets' secret when tickets are required, else nothing.
  const SigningKey* ticketSecret() const { return options_.ticketSecret; }
  // Takes no more proofs and answers those still queued at once with the Busy result (the game
  // sends them again later); the ones being played finish. For a stop that must not wait for
  // a backlog.
  void stopTaking();
  // Finishes the proofs queued and stops the workers.
  void close();

  // What refuses a proof posted by `imei` at `t` before any play: another device's proof, a
  // start the start table does not allow, a start clock that does not fit, a ticket missing or
  // not fit (when tickets are required); nothing when it is to be played.
  std::optional<ProofResult> refusalBeforePlay(const pobbly::GameProof& proof, std::string_view imei,
                                               int64_t t) const;

  // Whether a game that started at `start` by the device's clock and lasted `frames` could
  // have ended by its time stamp `t`: started no later than the window after it, and no
  // earlier than maxAge before it, the game's length aside.
  static bool clockFits(int64_t start, uint64_t frames, int64_t t, int64_t windowSeconds, int64_t maxAgeSeconds);

 private:
  struct Job {
    std::string proofBytes;
    std::string imei;
    int64_t t;
    Done done;
  };
  void work();
  void check(Job& job);

  ProofCheckOptions options_;
  Store& store_;
  Metrics& metrics_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool closing_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace rankd
