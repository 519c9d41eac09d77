#include "engine/backend/sdl/png_writer.h"

#include <SDL.h>
#include <SDL_image.h>

namespace pobbly {

bool savePngImage(const Image& image, const std::string& path) {
  if (image.empty() || image.rgba.size() < size_t(image.width) * image.height * 4) return false;
  // SDL only reads the pixels through this surface; they are not written.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                         image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace pobbly
