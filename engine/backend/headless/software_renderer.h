// An offscreen drawing surface: an SDL surface of a fixed pixel size with SDL's software
// renderer on it. It needs no window and no video driver, so tests and the headless backend
// can draw and picture frames anywhere. One 480 x 854 frame costs about 12 ms to draw.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/backend/sdl/sdl_renderer.h"

namespace pobbly {

class SoftwareRenderTarget {
 public:
  static constexpr int kDefaultWidth = 480;
  static constexpr int kDefaultHeight = 854;

  // The renderer's design size starts at the default design resolution (480 x 854).
  explicit SoftwareRenderTarget(int width = kDefaultWidth, int height = kDefaultHeight);
  ~SoftwareRenderTarget();
  SoftwareRenderTarget(const SoftwareRenderTarget&) = delete;
  SoftwareRenderTarget& operator=(const SoftwareRenderTarget&) = delete;

  // False when SDL could not make the surface or the renderer; drawing is then skipped.
  bool valid() const { return renderer_ != nullptr; }
  Renderer& renderer() { return *renderer_; }
  SdlRenderer& sdlRenderer() { return *renderer_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Writes the last finished frame as a PNG; false when there is none or writing failed.
  bool savePng(const std::string& path, std::string* error = nullptr);

 private:
  int width_;
  int height_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
};

}  // namespace pobbly
