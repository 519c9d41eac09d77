#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "engine/backend/sdl/sdl_surface_image.h"
#include "engine/core/whole_file.h"
#include "engine/render/image_io.h"
#include "engine/render/image_size.h"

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

// SDL keeps the error text per thread; a thread it did not make frees it only when told.
void endImageThread() { SDL_TLSCleanup(); }

namespace {

bool isPngFile(const std::string& file) {
  int w = 0, h = 0;
  return readPngSize(file, w, h);
}

// libpng's simplified reader: its errors and warnings come back in the message, none goes to
// standard error (SDL_image's reader lets libpng print "libpng error: ..." there).
bool loadPng(const std::string& file, Image& out, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  auto fail = [&] {
    if (error) *error = file + ": " + (png.message[0] ? png.message : "cannot decode the PNG file");
    png_image_free(&png);
    out = Image{};
    return false;
  };
  if (!png_image_begin_read_from_file(&png, file.c_str())) return fail();
  png.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(png.width);
  out.height = static_cast<int>(png.height);
  out.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr)) return fail();
  png_image_free(&png);
  return true;
}

}  // namespace

bool loadImage(const std::string& file, Image& out, std::string* error) {
  out = Image{};
  std::string why;
  if (!pictureSizeAllowed(file, &why)) {
    if (error) *error = file + ": " + why;
    return false;
  }
  if (isPngFile(file)) return loadPng(file, out, error);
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

namespace {

// An SDL stream that appends what is written to a byte vector.
SDL_RWops* memoryWriter(std::vector<uint8_t>& out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &out;
  rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
  rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t count) -> size_t {
    auto* bytes = static_cast<const uint8_t*>(data);
    static_cast<std::vector<uint8_t>*>(ctx->hidden.unknown.data1)
        ->insert(static_cast<std::vector<uint8_t>*>(ctx->hidden.unknown.data1)->end(), bytes, bytes + size * count);
    return count;
  };
  rw->close = [](SDL_RWops* ctx) {
    SDL_FreeRW(ctx);
    return 0;
  };
  return rw;
}

}  // namespace

bool savePng(const Image& image, const std::string& file, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = file + ": " + why;
    return false;
  };
  if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4)
    return fail("no picture to write");
  // SDL only reads the pixels here; the cast does not let it write them.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                                            image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return fail(SDL_GetError());
  // Encoded in memory first: SDL_image's own file writer does not see a close that fails, so a
  // full disk would leave an empty file behind a success.
  std::vector<uint8_t> png;
  SDL_RWops* rw = memoryWriter(png);
  bool encoded = rw && IMG_SavePNG_RW(surface, rw, 1) == 0;
  SDL_FreeSurface(surface);
  if (!encoded) return fail(IMG_GetError());
  std::string why;
  if (!writeWholeFile(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), why)) {
    if (error) *error = why;
    return false;
  }
  return true;
}

}  // namespace pobbly
