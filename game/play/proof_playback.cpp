#include "game/play/proof_playback.h"

#include <variant>

#include "engine/core/layer.h"
#include "engine/services/audio.h"
#include "engine/services/clock.h"
#include "engine/services/host_bridge.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "game/play/new_game_view.h"
#include "game/proof/start_state.h"

namespace pobbly {

namespace {

// Frames counted from the scene's creation, as the proof counts them.
class ProofClock : public Clock {
 public:
  explicit ProofClock(std::vector<ClockChange> changes) : reader_(std::move(changes)) {}
  void follow(const Director& d) {
    director_ = &d;
    base_ = d.frameIndex();
  }
  int64_t nowSeconds() const override { return reader_.read(director_ ? director_->frameIndex() - base_ : 0); }

 private:
  mutable ClockChangeReader reader_;
  const Director* director_ = nullptr;
  uint64_t base_ = 0;
};

}  // namespace

ProofPlayback::ProofPlayback(const GameProof& proof, const std::string& assetsDir, Outputs outputs) : proof_(proof) {
  Services s;
  s.settings = std::make_unique<MemorySettingsStore>();
  for (const auto& [key, value] : startSettings(proof.settings)) {
    if (auto* i = std::get_if<int32_t>(&value))
      s.settings->setInt(key, *i);
    else if (auto* b = std::get_if<bool>(&value))
      s.settings->setBool(key, *b);
    else
      s.settings->setString(key, std::get<std::string>(value));
  }
  s.settings->flush();
  s.audio = outputs.audio ? std::move(outputs.audio) : std::make_unique<RecordingAudio>(0);
  s.host = std::make_unique<RegistryHostBridge>();
  auto clock = std::make_unique<ProofClock>(proof.clock);
  ProofClock& proofClock = *clock;
  s.clock = std::move(clock);
  s.random = std::make_unique<StdRandom>();
  s.log = outputs.log ? std::move(outputs.log) : std::make_unique<StderrLog>(false);
  director_ = std::make_unique<Director>(std::move(s), assetsDir);
  Director& d = *director_;

  // The game scene is made within a frame, as a button's press makes it, and runs from the next.
  d.runWithScene(Scene::create(d));
  d.step();
  proofClock.follow(d);
  base_ = d.frameIndex();
  std::shared_ptr<Scene> scene = NewGameView::scene(d);
  for (auto& c : scene->children())
    if ((view_ = dynamic_cast<NewGameView*>(c.get()))) break;
  // Where the game ends and with what score is all this needs of the scene's own proof.
  if (view_) view_->recordOnlyTheEnd();
  d.replaceScene(scene);
}

ProofPlayback::~ProofPlayback() {
  if (director_) director_->end();
}

void ProofPlayback::step() {
  Director& d = *director_;
  const uint64_t next = frame() + 1;
  lastFirst_ = next_;
  if (!end_)
    while (next_ < proof_.input.size() && proof_.input[next_].frame <= next) d.queueInput(proof_.input[next_++].event);
  d.step();
  // The scene keeps its game's proof from the game over on, with the final score it showed.
  if (!end_ && view_ && frame() == next)
    if (const auto& played = view_->finishedProof()) end_ = End{frame(), played->finalScore};
}

std::span<const GameProof::Input> ProofPlayback::lastInput() const {
  return std::span(proof_.input).subspan(lastFirst_, next_ - lastFirst_);
}

}  // namespace pobbly
