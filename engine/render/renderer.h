// The drawing backend: batches of textured, tinted triangles in design points with an optional
// clip rectangle. SDL_Renderer implements it for the window and for headless screenshots; an
// OpenGL ES 2 implementation serves Android.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/view.h"

namespace pobbly {

// RGBA8 pixels, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  bool empty() const { return width <= 0 || height <= 0; }
};

using TextureHandle = uint32_t;  // 0: no texture (untextured triangles are drawn in their colour)

struct Vertex {
  Vec2 pos;     // design points, origin bottom left
  float u = 0;  // texture coordinates, 0..1, v = 0 at the image's top row
  float v = 0;
  Color4 color;  // tint and opacity, multiplied with the texel
};

enum class BlendMode { Alpha, Additive };

// A clip rectangle in output pixels, rows counted from the top. Each edge is rounded on its own,
// so clips that touch in design points touch in pixels; every renderer maps clips through this
// one function, so all of them cut the same pixels.
struct PixelClip {
  long x0 = 0, top = 0, x1 = 0, bottom = 0;
  bool empty() const { return x1 <= x0 || bottom <= top; }
};
PixelClip clipToPixels(const Rect& clip, Size design, int pixelWidth, int pixelHeight);

// The clip a renderer keeps from setClip until the next one; each renderer applies it through its
// own API, to the size of what it is drawing into.
struct ClipState {
  bool on = false;
  bool empty = false;  // a clip of no pixels: draw nothing
  Rect rect;
  void set(const Rect* clip) {
    on = clip != nullptr;
    if (clip) rect = *clip;
  }
};

// The pixel size of the target texture `target` in a renderer's table of textures (records with
// width and height), or the output's when drawing into the output or the texture is gone.
template <class TextureTable>
void targetSizeIn(const TextureTable& textures, TextureHandle target, int outputW, int outputH, int& w, int& h) {
  auto it = target ? textures.find(target) : textures.end();
  w = it != textures.end() ? it->second.width : outputW;
  h = it != textures.end() ? it->second.height : outputH;
}

class Renderer {
 public:
  virtual ~Renderer() = default;

  // Exact fit: the design area fills the output, each axis scaled on its own.
  void setViewport(Size design, int pixelWidth, int pixelHeight) {
    setViewport(Viewport::fit(design, pixelWidth, pixelHeight, ResolutionPolicy::ExactFit));
  }
  // The design area onto its rectangle of the output (the whole output, or the part between
  // letterbox bars). Drawing and clips stay inside it; a frame's clear covers the whole output,
  // and readPixels reads the whole output. A target texture has the rectangle's size, and the
  // design area fills it.
  virtual void setViewport(const Viewport& viewport) = 0;

  virtual TextureHandle createTexture(const Image& image) = 0;
  virtual void destroyTexture(TextureHandle texture) = 0;
  // A texture that can be drawn into, of the output's pixel size (used by scene transitions).
  virtual TextureHandle createTargetTexture() = 0;
  // Draws into that texture from now on, or into the output again with 0.
  virtual void setTarget(TextureHandle target) = 0;

  virtual void beginFrame(Color4 clear) = 0;
  // Begins a frame over the last frame's pixels, without clearing, for a renderer whose output
  // keeps them from frame to frame (SDL's software renderer); false, and nothing begun, for one
  // whose output does not (a swapped GPU buffer).
  virtual bool beginFrameOverLast() { return false; }
  // Clears the current target (the output or a target texture).
  virtual void clear(Color4 color) = 0;
  // Clip in design points; nullptr turns clipping off.
  virtual void setClip(const Rect* clip) = 0;
  // vertices.size() is a multiple of 3.
  virtual void drawTriangles(TextureHandle texture, BlendMode blend, const Vertex* vertices, size_t count) = 0;
  virtual void endFrame() = 0;

  // The last finished frame, at the output's pixel size.
  virtual bool readPixels(Image& out) = 0;
};

}  // namespace pobbly
