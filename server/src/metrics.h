// Counters for /metrics, in the Prometheus text format: requests by endpoint and outcome, a
// latency histogram per endpoint, store errors and open connections.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/src/status.h"

namespace rankd {

enum class Endpoint : unsigned char {
  GetRank, SetRank, Proof, Ticket, Top, Game, Page, Play, Health, Metrics, Other, Count
};

// What became of a game's proof: its verdict once played again, or why it was refused before.
enum class ProofResult : unsigned char {
  Verified,           // ended at its last frame with its final score; the score is proven
  Continued,          // the game continued a saved board
  StartScore,         // it starts with a score in progress
  StartGuide,         // it starts before the first-play guide is complete
  UnknownSetting,     // it carries a setting the start table does not take
  SettingOutOfRange,  // a setting of another type or out of the range a player reaches
  OtherDevice,        // its device is not the one that posted it
  BadClock,           // its start clock does not fit its time stamp
  NoEnd,              // no game over by its last frame
  WrongEnd,           // a game over at another frame
  WrongScore,         // a game over with another score
  SeenGame,           // verified, but the same game proved a score before (posted again)
  TooLarge,           // refused: over a size, length or count bound
  Malformed,          // refused: not a proof that reads
  UnknownVersion,     // refused: a later version of the proof's format than this server reads
  OldVersion,         // refused: an earlier version of the format, no longer read
  Busy,               // refused for now: every worker busy and the queue full
  // With --require-ticket only:
  NoTicket,            // it carries no ticket (a game started offline)
  BadTicket,           // its ticket does not read, or its MAC is not the servers'
  TicketOtherDevice,   // its ticket was issued to another device
  TicketUsed,          // its ticket proved another game already
  TicketClock,         // its ticket's time is more than a few seconds from its start clock
  Count
};
std::string_view proofResultName(ProofResult r);

class Metrics {
 public:
  void recordRequest(Endpoint endpoint, Status status, double seconds);
  void recordStoreError() { storeErrors_.fetch_add(1, std::memory_order_relaxed); }
  void recordProof(ProofResult result, double seconds);
  void connectionOpened() { connections_.fetch_add(1, std::memory_order_relaxed); }
  void connectionClosed() { connections_.fetch_sub(1, std::memory_order_relaxed); }
  int64_t connections() const { return connections_.load(std::memory_order_relaxed); }
  // Access log lines dropped: its queue was full (the reader stopped) or they could not be written.
  void recordLogDropped(uint64_t lines = 1) { logDropped_.fetch_add(lines, std::memory_order_relaxed); }
  // accept() failed for want of file descriptors (the server then waits a moment and sheds idle
  // connections).
  void recordAcceptError() { acceptErrors_.fetch_add(1, std::memory_order_relaxed); }
  // Connections refused at once: every connection in use, or the address's share.
  void recordConnectionRefused(bool perAddress) {
    (perAddress ? refusedPerAddress_ : refusedTotal_).fetch_add(1, std::memory_order_relaxed);
  }
  // Idle connections closed to make room (at the connection bound, or out of descriptors).
  void recordConnectionsShed(uint64_t n) { shed_.fetch_add(n, std::memory_order_relaxed); }
  // The store came back without the data it had (a Redis restarted empty).
  void recordStoreDataLost() { storeDataLost_.fetch_add(1, std::memory_order_relaxed); }
  // Proofs taken and not yet answered (queued, or being played again), changed by `delta`.
  void proofsWaitingChanged(int64_t delta) { proofsWaiting_.fetch_add(delta, std::memory_order_relaxed); }
  std::string render() const;
  // The gauges of the games kept to be watched (the store's, not this server's: several servers
  // of one Redis show the same).
  static std::string renderKeptGames(int64_t count, int64_t bytes);

  // Upper bounds in seconds. They must ascend, since recordRequest stops at the first one that is
  // not exceeded.
  static constexpr std::array<double, 12> kBuckets{0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005,
                                                   0.01,   0.025,   0.05,   0.1,   0.5,    1.0};

 private:
  static constexpr size_t kEndpoints = static_cast<size_t>(Endpoint::Count);
  static constexpr size_t kStatuses = static_cast<size_t>(Status::Count);
  struct Histogram {
    std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets{};
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> sumMicros{0};
  };
  std::array<std::array<std::atomic<uint64_t>, kStatuses>, kEndpoints> requests_{};
  std::array<Histogram, kEndpoints> latency_{};
  std::atomic<uint64_t> storeErrors_{0};
  std::array<std::atomic<uint64_t>, static_cast<size_t>(ProofResult::Count)> proofs_{};
  std::atomic<uint64_t> proofMicros_{0};  // spent playing proofs again
  std::atomic<int64_t> connections_{0};
  std::atomic<uint64_t> logDropped_{0};
  std::atomic<uint64_t> acceptErrors_{0};
  std::atomic<uint64_t> refusedTotal_{0};
  std::atomic<uint64_t> refusedPerAddress_{0};
  std::atomic<uint64_t> storeDataLost_{0};
  std::atomic<uint64_t> shed_{0};
  std::atomic<int64_t> proofsWaiting_{0};
};

}  // namespace rankd
