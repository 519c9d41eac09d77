// Sprites cut from the 100 x 100 cells of a button sheet that blink between two cells.
#pragma once

#include <memory>

#include "engine/core/geometry.h"

namespace pobbly {

class Director;
class Sprite;

inline Rect buttonCell(Vec2 origin) { return Rect{origin, {100, 100}}; }

// A sprite showing the cell at `initial` that then alternates the cells `first` and `second`
// every 0.5 s, forever.
std::shared_ptr<Sprite> blinkingCells(Director& director, const char* sheet, Vec2 initial, Vec2 first, Vec2 second);

}  // namespace pobbly
