// What the desktop window shows over the last frame while the game is paused because the
// window has lost the focus: the picture dimmed, and a pause sign in its middle.
#pragma once

#include "engine/core/geometry.h"

namespace pobbly {

class Renderer;

// Draws in design points over whatever the frame holds (design: the design size).
void drawPauseSign(Renderer& renderer, Size design);

}  // namespace pobbly
