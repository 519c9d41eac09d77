#include "engine/backend/headless/software_renderer.h"

#include "engine/backend/sdl/png_writer.h"

namespace pobbly {

SoftwareRenderTarget::SoftwareRenderTarget(int width, int height)
    : width_(width > 0 ? width : kDefaultWidth), height_(height > 0 ? height : kDefaultHeight) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface_) return;
  sdl_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdl_) return;
  // The surface keeps the finished frame (nothing presents it away), so a picture is copied
  // out of it only when one is asked for, not at the end of every frame.
  renderer_ = std::make_unique<SdlRenderer>(sdl_, /*keepFrames=*/false);
  renderer_->setViewport({float(kDefaultWidth), float(kDefaultHeight)}, width_, height_);
}

SoftwareRenderTarget::~SoftwareRenderTarget() {
  renderer_.reset();  // its textures go before the SDL renderer that made them
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
}

bool SoftwareRenderTarget::savePng(const std::string& path, std::string* error) {
  Image frame;
  if (!renderer_ || !renderer_->readPixels(frame)) {
    if (error) *error = path + ": no frame was drawn";
    return false;
  }
  return savePngImage(frame, path, error);
}

}  // namespace pobbly
