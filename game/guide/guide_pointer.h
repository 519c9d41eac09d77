// The first-play guide's animated pointer: frame 1 of one of the six-frame sets named after the
// way the hand points ("rightdown", "leftdown", "down", "leftup"), running frames 1 to 6 at
// 0.1 s a frame forever. Used by both scenes' guide visuals.
#pragma once

#include <memory>

namespace pobbly {

class Director;
class Sprite;

// Null when the set's first frame cannot be loaded.
std::shared_ptr<Sprite> makeGuidePointer(Director& director, const char* set);

}  // namespace pobbly
