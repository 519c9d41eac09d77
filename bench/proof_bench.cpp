// Playing proofs again, as the rank server does for every finished game: bot games of the usual
// length (four to nine minutes of game time) are recorded once, then replayed through the game
// scene on a fresh headless world each (and, as a worker does, read from their bytes first), and
// read alone. One thread: the figure is proofs per second per core.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/play/proof_check.h"
#include "tests/support/bot_games.h"

namespace {

const std::vector<pobbly::GameProof>& proofs() {
  static const std::vector<pobbly::GameProof> all = [] {
    std::vector<pobbly::GameProof> out;
    pobbly::test::BotRun run;
    run.games = 8;
    run.seed = 1;
    for (auto& g : pobbly::test::playBotGames(run).games) out.push_back(g.proof);
    return out;
  }();
  return all;
}

// The same games as the bytes they are posted as.
const std::vector<std::string>& postedProofs() {
  static const std::vector<std::string> posted = [] {
    std::vector<std::string> out;
    for (const auto& p : proofs()) out.push_back(pobbly::encodeProof(p));
    return out;
  }();
  return posted;
}

void BM_ReplayBotGameProof(benchmark::State& state) {
  const auto& all = proofs();
  if (all.empty()) {
    state.SkipWithError("no bot game was played");
    return;
  }
  size_t next = 0, verified = 0;
  double gameSeconds = 0;
  for (auto _ : state) {
    const pobbly::GameProof& p = all[next++ % all.size()];
    pobbly::ProofReplay r = pobbly::replayProof(p, POBBLY_DEFAULT_ASSETS);
    verified += r.outcome == pobbly::ProofOutcome::Verified;
    gameSeconds += static_cast<double>(p.frames) / 60.0;
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["game_s_per_proof"] = gameSeconds / static_cast<double>(state.iterations());
  state.counters["verified_share"] = static_cast<double>(verified) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReplayBotGameProof)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// A worker's whole job: the proof read from the bytes it was posted as (it waits in the queue
// as those), then played again.
void BM_ReadAndReplayBotGameProof(benchmark::State& state) {
  const auto& posted = postedProofs();
  if (posted.empty()) {
    state.SkipWithError("no bot game was played");
    return;
  }
  size_t next = 0, verified = 0;
  for (auto _ : state) {
    std::string error;
    auto p = pobbly::decodeProof(posted[next++ % posted.size()], {}, error);
    if (!p) {
      state.SkipWithError(error.c_str());
      return;
    }
    pobbly::ProofReplay r = pobbly::replayProof(*p, POBBLY_DEFAULT_ASSETS);
    verified += r.outcome == pobbly::ProofOutcome::Verified;
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["verified_share"] = static_cast<double>(verified) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadAndReplayBotGameProof)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Reading alone, as a request thread reads each proof before it queues it (and its worker
// again): inflating and parsing the posted bytes with the server's bounds.
void BM_ReadBotGameProof(benchmark::State& state) {
  const auto& posted = postedProofs();
  if (posted.empty()) {
    state.SkipWithError("no bot game was played");
    return;
  }
  size_t next = 0;
  for (auto _ : state) {
    std::string error;
    auto p = pobbly::decodeProof(posted[next++ % posted.size()], {}, error);
    if (!p) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ReadBotGameProof)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
