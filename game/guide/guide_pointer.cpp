/*
 * Builds the pointer sprite from the first picture of a set and, when animation frames were
 * loaded, runs them on it without end.
 */
#include "game/guide/guide_pointer.h"

#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/render/animation.h"
#include "engine/render/sprite.h"

namespace pobbly {

namespace {
constexpr int kPointerFrames = 6;
constexpr float kPointerFrameSeconds = 0.1f;
}  // namespace

std::shared_ptr<Sprite> makeGuidePointer(Director& director, const char* set) {
  std::string base = std::string(set) + "/";
  auto pointer = Sprite::create(director, base + "1.png");
  if (!pointer) return nullptr;
  std::vector<std::string> frames;
  // File names count from 1: the set "down" gives "down/1.png" to "down/6.png".
  for (int i = 1; i <= kPointerFrames; ++i) frames.push_back(base + std::to_string(i) + ".png");
  Animation animation = Animation::fromFiles(director, frames, kPointerFrameSeconds);
  // With no frames the pointer still appears, resting on its first picture.
  if (!animation.frames.empty()) pointer->runAction(RepeatForever::create(Animate::create(animation)));
  return pointer;
}

}  // namespace pobbly
