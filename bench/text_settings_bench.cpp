// Cost of one settings flush on the browser's store (the whole document written at once), as
// the game pays it on every frame while the score ticker runs: with an empty outbox, and with
// the outbox full (five proofs of a bot game waiting for the rank server). The slot keeps the
// text in memory, so this is the document's encoding; the page's localStorage write comes on top.
//
//   build/release/text_settings_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/services/text_settings_store.h"
#include "game/rank/proof_outbox.h"
#include "game/store/keys.h"

namespace {

class MemorySlot : public pobbly::SettingsSlot {
 public:
  std::optional<std::string> read() override { return std::nullopt; }
  bool write(const std::string& text) override {
    text_ = text;
    return true;
  }

 private:
  std::string text_;
};

std::string botGameProof() {
  std::ifstream in(POBBLY_SOURCE_DIR "/tests/proofs/bot-seed-7.proof", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// state.range(0): proofs in the outbox.
void BM_TextStoreFlushOneKey(benchmark::State& state) {
  pobbly::TextSettingsStore store(std::make_unique<MemorySlot>());
  // A settings document of the game's size around the key that changes.
  for (int i = 0; i < 40; ++i) store.setInt("key" + std::to_string(i), i);
  store.setString("Name", "Jim");
  std::vector<pobbly::KeptProof> kept;
  const std::string proof = botGameProof();
  for (int64_t i = 0; i < state.range(0); ++i) kept.push_back({1700000000 + i, proof + std::to_string(i)});
  store.setString(pobbly::keys::kProofOutbox, pobbly::writeOutboxText(kept));
  store.flush();
  int32_t score = 0;
  for (auto _ : state) {
    store.setInt("Dangqian", ++score);
    store.flush();
  }
  state.counters["outbox_bytes"] = static_cast<double>(store.getString(pobbly::keys::kProofOutbox, "").size());
}
BENCHMARK(BM_TextStoreFlushOneKey)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
