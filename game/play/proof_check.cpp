#include "game/play/proof_check.h"

#include <memory>
#include <variant>

#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "engine/services/audio.h"
#include "engine/services/clock.h"
#include "engine/services/host_bridge.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "game/play/new_game_view.h"

namespace pobbly {

namespace {

// Frames counted from the scene's creation, as the proof counts them.
class ProofClock : public Clock {
 public:
  ProofClock(std::vector<ClockChange> changes) : reader_(std::move(changes)) {}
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

std::string_view outcomeWord(const ProofReplay& replay) {
  switch (replay.outcome) {
    case ProofOutcome::Verified:
      return "verified";
    case ProofOutcome::StartRefused:
      return startRefusalWord(replay.startRefusal);
    case ProofOutcome::NoEnd:
      return "no_end";
    case ProofOutcome::WrongEnd:
      return "wrong_end";
    case ProofOutcome::WrongScore:
      return "wrong_score";
  }
  return "?";
}

ProofReplay replayProof(const GameProof& proof, const std::string& assetsDir) {
  ProofReplay result;
  if (StartCheck start = checkStart(proof.settings); start.refusal != StartRefusal::None) {
    result.outcome = ProofOutcome::StartRefused;
    result.startRefusal = start.refusal;
    result.detail = std::move(start.detail);
    return result;
  }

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
  s.audio = std::make_unique<RecordingAudio>(0);
  s.host = std::make_unique<RegistryHostBridge>();
  auto clock = std::make_unique<ProofClock>(proof.clock);
  ProofClock& proofClock = *clock;
  s.clock = std::move(clock);
  s.random = std::make_unique<StdRandom>();
  s.log = std::make_unique<StderrLog>(false);
  Director d(std::move(s), assetsDir);

  // The game scene is made within a frame, as a button's press makes it, and runs from the next.
  d.runWithScene(Scene::create(d));
  d.step();
  proofClock.follow(d);
  const uint64_t base = d.frameIndex();
  std::shared_ptr<Scene> scene = NewGameView::scene(d);
  NewGameView* view = nullptr;
  for (auto& c : scene->children())
    if ((view = dynamic_cast<NewGameView*>(c.get()))) break;
  if (!view) return result;
  // Where the game ends and with what score is all this needs of the scene's own proof.
  view->recordOnlyTheEnd();
  d.replaceScene(scene);

  size_t next = 0;
  for (uint64_t f = 1; f <= proof.frames; ++f) {
    while (next < proof.input.size() && proof.input[next].frame <= f) d.queueInput(proof.input[next++].event);
    d.step();
    // The scene keeps its game's proof from the game over on, with the final score it showed.
    if (const auto& played = view->finishedProof()) {
      result.endFrame = d.frameIndex() - base;
      result.finalScore = played->finalScore;
      break;
    }
  }
  d.end();
  if (result.endFrame == 0)
    result.outcome = ProofOutcome::NoEnd;
  else if (result.endFrame != proof.frames)
    result.outcome = ProofOutcome::WrongEnd;
  else if (result.finalScore != proof.finalScore)
    result.outcome = ProofOutcome::WrongScore;
  else
    result.outcome = ProofOutcome::Verified;
  return result;
}

}  // namespace pobbly
