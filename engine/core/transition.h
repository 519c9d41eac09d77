// Scene transitions: a scene that shows the old scene giving way to the new one over whole
// frames, then hands the new scene to the director, which destroys the old one.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/layer.h"
#include "engine/render/renderer.h"

namespace pobbly {

class Transition : public Scene {
 public:
  Transition(Director& director, float seconds, std::shared_ptr<Scene> incoming);
  ~Transition() override;
  const char* className() const override { return "Transition"; }

  // Called by the director when the transition replaces the running scene.
  void begin(std::shared_ptr<Scene> outgoing);
  // One frame; at the last one the director takes the incoming scene.
  void advance();
  bool finished() const { return elapsed_ >= frames_; }
  float progress() const;
  Scene* incoming() const { return in_.get(); }
  // Hand the scenes over when the transition ends.
  std::shared_ptr<Scene> takeIncoming() { return std::move(in_); }
  std::shared_ptr<Scene> takeOutgoing() { return std::move(out_); }
  int durationFrames() const { return frames_; }

  void onEnter() override;
  void onExit() override;
  void visit(DrawContext& dc) override;

 protected:
  virtual void drawScenes(DrawContext& dc, float t) = 0;
  // Draws a scene into an offscreen texture of the output's size and returns it.
  TextureHandle capture(DrawContext& dc, Scene* scene, TextureHandle& target);
  // Draws part of a captured texture: the design-space rectangle r.
  static void drawCaptured(DrawContext& dc, TextureHandle tex, const Rect& r, Size design, uint8_t alpha);

  std::shared_ptr<Scene> in_;
  std::shared_ptr<Scene> out_;
  int frames_;
  int elapsed_ = 0;
  TextureHandle inTex_ = 0, outTex_ = 0;
  Renderer* texOwner_ = nullptr;
};

// The old scene blends into the new one.
class CrossFadeTransition : public Transition {
 public:
  using Transition::Transition;
  static std::shared_ptr<Scene> create(Director& d, float s, std::shared_ptr<Scene> in) {
    return makeNode<CrossFadeTransition>(d, s, std::move(in));
  }
  const char* className() const override { return "CrossFadeTransition"; }

 protected:
  void drawScenes(DrawContext& dc, float t) override;
};

// The new scene slides in from the right edge over the old one.
class SlideInRightTransition : public Transition {
 public:
  using Transition::Transition;
  static std::shared_ptr<Scene> create(Director& d, float s, std::shared_ptr<Scene> in) {
    return makeNode<SlideInRightTransition>(d, s, std::move(in));
  }
  const char* className() const override { return "SlideInRightTransition"; }

 protected:
  void drawScenes(DrawContext& dc, float t) override;
};

// The old scene vanishes tile by tile in random order, uncovering the new one.
class TurnOffTilesTransition : public Transition {
 public:
  TurnOffTilesTransition(Director& d, float s, std::shared_ptr<Scene> in);
  static std::shared_ptr<Scene> create(Director& d, float s, std::shared_ptr<Scene> in) {
    return makeNode<TurnOffTilesTransition>(d, s, std::move(in));
  }
  const char* className() const override { return "TurnOffTilesTransition"; }
  static constexpr int kColumns = 12;
  static constexpr int kRows = 21;
  // How many tiles are off at progress t.
  static int tilesOff(float t) { return static_cast<int>(t * kColumns * kRows); }

 protected:
  void drawScenes(DrawContext& dc, float t) override;

 private:
  std::vector<int> order_;  // tile indices in the order they turn off
};

}  // namespace pobbly
