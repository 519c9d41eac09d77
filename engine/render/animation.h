// Frame animations: a list of sprite frames shown one after another on a Sprite.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/render/sprite_frame.h"

namespace pobbly {

class Director;
class Sprite;

struct Animation {
  std::vector<std::shared_ptr<SpriteFrame>> frames;
  float delayPerFrame = 0;
  bool restoreOriginalFrame = false;

  // The whole pictures of asset files; files that cannot be loaded are left out.
  static Animation fromFiles(Director& director, const std::vector<std::string>& paths,
                             float delayPerFrame);
  // Rectangles (pixels, origin top-left) of one picture; empty when it cannot be loaded.
  static Animation fromRects(Director& director, const std::string& path,
                             const std::vector<Rect>& rects, float delayPerFrame);
};

// Shows frame floor(t * n), clamped to n - 1, of the animation's n frames on a Sprite target
// over n x delay seconds (rounded to whole frames). With restoreOriginalFrame the sprite gets
// back the frame it showed before once the animation ends. Targets that are not sprites and
// empty animations only take the time.
class Animate : public IntervalAction {
 public:
  explicit Animate(Animation animation);
  static std::shared_ptr<Animate> create(Animation animation) {
    return std::make_shared<Animate>(std::move(animation));
  }

  void startWithTarget(Node* target) override;
  ActionPtr clone() const override { return create(animation_); }
  std::string name() const override { return "Animate"; }

 protected:
  void update(float t) override;

 private:
  Animation animation_;
  std::shared_ptr<SpriteFrame> original_;
  // The target as a sprite (null for another node), found once when the action starts: the
  // target changes only there.
  Sprite* sprite_ = nullptr;
  int index_ = -1;
};

}  // namespace pobbly
