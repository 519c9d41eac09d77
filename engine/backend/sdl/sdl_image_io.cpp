#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "engine/backend/sdl/sdl_surface_image.h"
#include "engine/render/image_io.h"

namespace pobbly {

bool imageFromSurface(SDL_Surface* surface, Image& out) {
  out = Image{};
  if (!surface || surface->w <= 0 || surface->h <= 0) return false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) return false;
  const size_t rowBytes = static_cast<size_t>(rgba->w) * 4;
  out.width = rgba->w;
  out.height = rgba->h;
  out.rgba.resize(rowBytes * static_cast<size_t>(rgba->h));
  SDL_LockSurface(rgba);
  // The converted surface may pad its rows; copy row by row.
  const auto* src = static_cast<const uint8_t*>(rgba->pixels);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(out.rgba.data() + rowBytes * static_cast<size_t>(y),
                src + static_cast<size_t>(rgba->pitch) * static_cast<size_t>(y), rowBytes);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return true;
}

bool loadImage(const std::string& file, Image& out, std::string* error) {
  out = Image{};
  SDL_Surface* surface = IMG_Load(file.c_str());
  if (!surface) {
    if (error) *error = IMG_GetError();
    return false;
  }
  bool ok = imageFromSurface(surface, out);
  SDL_FreeSurface(surface);
  if (!ok && error) *error = "cannot convert " + file + " to RGBA";
  return ok;
}

bool savePng(const Image& image, const std::string& file) {
  if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) return false;
  // SDL only reads the pixels here; the cast does not let it write them.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                                            image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return false;
  bool ok = IMG_SavePNG(surface, file.c_str()) == 0;
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace pobbly
