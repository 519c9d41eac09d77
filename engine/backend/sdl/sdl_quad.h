// Reading a quad of a batch as what SDL_RenderCopyExF draws. In SDL's software renderer a
// rectangle copy is a blit, far cheaper than rasterising its two triangles; a quad that is a
// rectangle (turned or not) of one colour showing a rectangle of whole texels is drawn that way.
#pragma once

#include <SDL.h>

namespace pobbly {

struct SdlCopy {
  SDL_Rect src{};    // texels of the texture
  SDL_FRect dst{};   // the rectangle before it is turned about its centre
  double angle = 0;  // degrees, clockwise on screen
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  SDL_Color color{255, 255, 255, 255};
};

// six: a quad as the drawing context emits it, in output pixels (rows from the top): bottom
// left, bottom right, top right, bottom left, top right, top left. texW, texH: the texture's
// size (0 for an untextured quad, which copies nothing and only fills). False when the quad is
// not such a rectangle: sheared or mirrored corners, uneven colours, texture coordinates that
// are not a rectangle of whole texels lined up with the quad.
bool quadAsCopy(const SDL_Vertex* six, int texW, int texH, SdlCopy& out);

}  // namespace pobbly
