// The Renderer over an SDL_Renderer: the window's accelerated renderer on the desktop, or a
// software renderer on a surface for headless screenshots. Design points map to the pixels of
// the current target's design rectangle, with y flipped (design origin bottom left, SDL's top
// left); on the output that rectangle may sit between letterbox bars.
#pragma once

#include <SDL.h>

#include <unordered_map>
#include <vector>

#include "engine/render/frame_keeper.h"
#include "engine/render/renderer.h"

namespace pobbly {

class SdlRenderer : public Renderer {
 public:
  // The SDL_Renderer stays owned by the caller and must outlive this object. keepFrames: copy
  // each finished frame at endFrame so readPixels serves it at any later time (cheap on a
  // software surface). Without it, readPixels reads the output as it stands, which holds the
  // finished frame only between endFrame and present.
  explicit SdlRenderer(SDL_Renderer* renderer, bool keepFrames = false);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  using Renderer::setViewport;
  void setViewport(const Viewport& viewport) override;
  TextureHandle createTexture(const Image& image) override;
  void destroyTexture(TextureHandle texture) override;
  TextureHandle createTargetTexture() override;
  void setTarget(TextureHandle target) override;
  void beginFrame(Color4 clear) override;
  bool beginFrameOverLast() override;
  void clear(Color4 color) override;
  void setClip(const Rect* clip) override;
  void drawTriangles(TextureHandle texture, BlendMode blend, const Vertex* vertices, size_t count) override;
  void endFrame() override;
  bool readPixels(Image& out) override;

  // Shows the finished frame (SDL_RenderPresent).
  void present();
  // Shows only `part` (design points) of the finished frame, where the rest is on the screen
  // already: SDL's software renderer on a window; others show the whole frame.
  void presentPart(SDL_Window* window, const Rect& part);
  void setKeepFrames(bool keep) { frames_.setKeep(keep); }
  // Rectangles as copies and fills rather than triangles: on by default for SDL's software
  // renderer, where a copy is a blit; a GPU renderer draws a batch's triangles in one call.
  void setCopyRectangles(bool on) { copyRectangles_ = on; }

  SDL_Renderer* sdl() const { return renderer_; }
  int pixelWidth() const { return pixelW_; }
  // The SDL texture behind a handle, or nullptr.
  SDL_Texture* sdlTexture(TextureHandle texture) const;
  size_t textureCount() const { return textures_.size(); }

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
  };
  // The pixel size that design points map onto: the target texture's or the output's
  // design rectangle.
  void targetSize(int& w, int& h) const;
  void applyClip();
  bool readOutput(Image& out);

  SDL_Renderer* renderer_;
  FrameKeeper frames_;
  bool copyRectangles_ = false;
  Size design_{480, 854};
  int pixelW_ = 480;  // the design rectangle's size on the output
  int pixelH_ = 854;
  SDL_Rect area_{0, 0, 480, 854};  // the design rectangle on the output
  int outputW_ = 480;
  int outputH_ = 854;
  std::unordered_map<TextureHandle, Entry> textures_;
  TextureHandle nextHandle_ = 1;
  TextureHandle target_ = 0;
  ClipState clip_;
  std::vector<SDL_Vertex> scratch_;
  bool software_ = false;  // SDL's software renderer, whose output keeps its pixels
};

}  // namespace pobbly
