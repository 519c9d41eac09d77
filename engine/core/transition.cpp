/*
 * Plays the change between two scenes as a count of frames. advance moves the count and visit
 * turns it into a progress from 0 to 1 for the subclass's drawScenes, which either visits a scene
 * directly or captures it into a texture and draws that. The textures are kept from frame to frame
 * until the transition is destroyed.
 */
#include "engine/core/transition.h"

#include <algorithm>
#include <numeric>
#include <random>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/draw_context.h"

namespace pobbly {

// The duration becomes whole frames here; from then on only calls of advance count, not real time.
Transition::Transition(Director& director, float seconds, std::shared_ptr<Scene> incoming)
    : Scene(director), in_(std::move(incoming)), frames_(periodFramesFor(seconds)) {}

// texOwner_ stays null when nothing was captured; otherwise that renderer must still exist here.
Transition::~Transition() {
  if (texOwner_) {
    if (inTex_) texOwner_->destroyTexture(inTex_);
    if (outTex_) texOwner_->destroyTexture(outTex_);
  }
}

void Transition::begin(std::shared_ptr<Scene> outgoing) { out_ = std::move(outgoing); }

void Transition::onEnter() {
  Node::onEnter();
  // The old scene keeps running until the end; the new one starts now.
  if (in_ && !in_->isRunning()) in_->onEnter();
}

void Transition::onExit() {
  // The scenes' own lifecycles are the director's once the transition is over.
  Node::onExit();
}

float Transition::progress() const {
  return std::min(1.0f, static_cast<float>(elapsed_) / static_cast<float>(frames_));
}

void Transition::advance() {
  if (finished()) return;
  ++elapsed_;
  if (finished()) {
    // The director may drop its last reference to this transition in the call; keep holds it until
    // advance returns.
    auto keep = shared_from_this();
    director_.finishTransition();
  }
}

void Transition::visit(DrawContext& dc) { drawScenes(dc, progress()); }

TextureHandle Transition::capture(DrawContext& dc, Scene* scene, TextureHandle& target) {
  Renderer& r = dc.renderer();
  if (texOwner_ && texOwner_ != &r) target = 0;  // another surface: its textures are gone
  texOwner_ = &r;
  if (!target) target = r.createTargetTexture();
  // Flushed before each change of target, so that batched drawing lands in the target it was meant
  // for.
  dc.flush();
  r.setTarget(target);
  r.clear({0, 0, 0, 0});
  if (scene) scene->visit(dc);
  dc.flush();
  r.setTarget(0);
  return target;
}

// v runs from the top down while y runs up: in a design 854 high, a rectangle from y 0 to 427 gets
// v0 = 0.5 at its top edge and v1 = 1 at its bottom.
void Transition::drawCaptured(DrawContext& dc, TextureHandle tex, const Rect& rc, Size design, uint8_t alpha) {
  float u0 = rc.minX() / design.width, u1 = rc.maxX() / design.width;
  float v0 = 1 - rc.maxY() / design.height, v1 = 1 - rc.minY() / design.height;
  Color4 c{255, 255, 255, alpha};
  Vertex q[6] = {
      {{rc.minX(), rc.minY()}, u0, v1, c}, {{rc.maxX(), rc.minY()}, u1, v1, c}, {{rc.maxX(), rc.maxY()}, u1, v0, c},
      {{rc.minX(), rc.minY()}, u0, v1, c}, {{rc.maxX(), rc.maxY()}, u1, v0, c}, {{rc.minX(), rc.maxY()}, u0, v0, c},
  };
  dc.flush();
  dc.renderer().drawTriangles(tex, BlendMode::Alpha, q, 6);
}

void CrossFadeTransition::drawScenes(DrawContext& dc, float t) {
  Size design = director_.designSize();
  TextureHandle outT = capture(dc, out_.get(), outTex_);
  TextureHandle inT = capture(dc, in_.get(), inTex_);
  Rect all{{0, 0}, design};
  // The old scene stays opaque below, so the backdrop does not shine through halfway; at t = 0.5
  // the new one has alpha 127.
  drawCaptured(dc, outT, all, design, 255);
  drawCaptured(dc, inT, all, design, static_cast<uint8_t>(255 * t));
}

void SlideInRightTransition::drawScenes(DrawContext& dc, float t) {
  if (out_) out_->visit(dc);
  Affine shift;
  // With a design 480 wide, t = 0.25 puts the new scene 360 points to the right, and t = 1 puts it
  // in place.
  shift.tx = director_.designSize().width * (1 - t);
  dc.pushTransform(shift);
  if (in_) in_->visit(dc);
  dc.popTransform();
}

TurnOffTilesTransition::TurnOffTilesTransition(Director& d, float s, std::shared_ptr<Scene> in)
    : Transition(d, s, std::move(in)), order_(kColumns * kRows) {
  std::iota(order_.begin(), order_.end(), 0);
  // A fixed shuffle: random-looking, the same on every run, and independent of the game's
  // seeded generator.
  std::mt19937 gen(0x7111e5u);
  std::shuffle(order_.begin(), order_.end(), gen);
}

void TurnOffTilesTransition::drawScenes(DrawContext& dc, float t) {
  Size design = director_.designSize();
  TextureHandle outT = capture(dc, out_.get(), outTex_);
  if (in_) in_->visit(dc);
  int off = tilesOff(t);
  float tw = design.width / kColumns, th = design.height / kRows;
  // The first off tiles of order_ are skipped: at t = 0.5 that is 126 of 252. Tile 30 is column 6,
  // row 2, counted from the bottom.
  for (size_t i = static_cast<size_t>(off); i < order_.size(); ++i) {
    int col = order_[i] % kColumns, row = order_[i] / kColumns;
    drawCaptured(dc, outT, Rect{{col * tw, row * th}, {tw, th}}, design, 255);
  }
}

}  // namespace pobbly
