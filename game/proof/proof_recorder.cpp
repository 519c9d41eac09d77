#include "game/proof/proof_recorder.h"

#include "game/proof/start_state.h"

namespace pobbly {

ProofRecorder::ProofRecorder(Director& director) : director_(director), base_(director.frameIndex()) {
  proof_.settings = recordedSettings(director.settings().values());
  input_ = director.watchSceneInput([this](const Director::InputEvent& e) {
    // What the scene never sees is left out: events of the step that made it (they went to the
    // scene before it) and those a transition holds back.
    if (frame() == 0 || director_.isTransitioning()) return;
    proof_.input.push_back({frame(), e});
  });
  clockWatch_ = director.watchClock([this](int64_t seconds) {
    if (!clockPaused_) clock_.note(frame(), seconds);
  });
}

ProofRecorder::~ProofRecorder() { stop(); }

void ProofRecorder::stop() {
  if (input_) director_.unwatchInput(*input_);
  if (clockWatch_) director_.unwatchClock(*clockWatch_);
  input_.reset();
  clockWatch_.reset();
}

void ProofRecorder::keepOnlyTheEnd() {
  stop();
  proof_.clock.clear();
  proof_.input.clear();
  proof_.clock.shrink_to_fit();
  proof_.input.shrink_to_fit();
}

std::optional<GameProof> ProofRecorder::finish(int32_t finalScore, std::string device) {
  if (!recording_) return std::nullopt;
  recording_ = false;
  stop();
  proof_.frames = frame();
  proof_.finalScore = finalScore;
  proof_.device = std::move(device);
  return std::move(proof_);
}

}  // namespace pobbly
