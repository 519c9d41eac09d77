/*
 * Builds lists of sprite frames and plays them on a sprite. Animate passes its total time to
 * IntervalAction, looks up the sprite at the start, and on each update picks the frame from the
 * action's frame counters.
 */
#include "engine/render/animation.h"

#include <algorithm>

#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace pobbly {

Animation Animation::fromFiles(Director& director, const std::vector<std::string>& paths,
                               float delayPerFrame) {
  Animation a;
  a.delayPerFrame = delayPerFrame;
  // A skipped file also shortens the animation, as Animate multiplies the delay by the frames
  // present.
  for (const auto& p : paths)
    if (auto f = SpriteFrame::fromFile(director.textures(), p)) a.frames.push_back(std::move(f));
  return a;
}

Animation Animation::fromRects(Director& director, const std::string& path,
                               const std::vector<Rect>& rects, float delayPerFrame) {
  Animation a;
  a.delayPerFrame = delayPerFrame;
  auto texture = director.textures().get(path);
  if (!texture) return a;
  for (const auto& r : rects) a.frames.push_back(SpriteFrame::cut(texture, r));
  return a;
}

// The base is initialised first, so it reads the frame count before animation is moved from.
Animate::Animate(Animation animation)
    : IntervalAction(static_cast<float>(animation.frames.size()) * animation.delayPerFrame),
      animation_(std::move(animation)) {}

void Animate::startWithTarget(Node* target) {
  IntervalAction::startWithTarget(target);
  // -1 matches no frame, so the first update sets one even when its index is 0.
  index_ = -1;
  sprite_ = dynamic_cast<Sprite*>(target);
  original_ = sprite_ ? sprite_->displayFrame() : nullptr;
}

void Animate::update(float t) {
  Sprite* sprite = sprite_;
  const int n = static_cast<int>(animation_.frames.size());
  if (!sprite || n == 0) return;
  if (t >= 1 && animation_.restoreOriginalFrame && original_) {
    sprite->setDisplayFrame(original_);
    index_ = -1;
    return;
  }
  // floor(t * n) in whole frames, so no rounding of t moves a change by a frame.
  int index = frames_ > 0 ? elapsed_ * n / frames_ : n - 1;
  // With 5 pictures over 12 frames, elapsed 5 gives 25 / 12 = 2; elapsed 12 gives 5, clamped to 4.
  index = std::clamp(index, 0, n - 1);
  if (index == index_) return;
  index_ = index;
  sprite->setDisplayFrame(animation_.frames[static_cast<size_t>(index)]);
}

}  // namespace pobbly
