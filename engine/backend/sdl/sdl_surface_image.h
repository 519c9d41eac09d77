// SDL surfaces as the engine's RGBA8 images.
#pragma once

#include "engine/render/renderer.h"

struct SDL_Surface;

namespace pobbly {

// Copies a surface of any pixel format into RGBA8, top row first.
bool imageFromSurface(SDL_Surface* surface, Image& out);

}  // namespace pobbly
