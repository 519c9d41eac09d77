// One frame's drawing state, handed down the node tree by Node::visit: the current
// node-to-world transform, the global alpha of a scene cross-fade, and the pending batch.
// Consecutive quads and triangles with the same texture and blend mode go to the renderer as
// one call; a change of texture, blend or clip hands the batch over first.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/render/renderer.h"

namespace pobbly {

class Texture;

class DrawContext {
 public:
  explicit DrawContext(Renderer& renderer);
  ~DrawContext();  // flushes
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;

  Renderer& renderer() { return renderer_; }

  // The current node-to-world transform.
  const Affine& transform() const { return stack_.back(); }
  // current = current * local
  void pushTransform(const Affine& local);
  void popTransform();

  // Multiplies every colour's alpha (scene cross-fades), 0..1.
  void setGlobalAlpha(float a);

  // A quad covering (0,0)-(size) in the current transform, showing texRect (pixels, origin
  // top-left) of the texture; a null texture draws a solid colour. A texture whose pixels
  // cannot be had draws nothing.
  void drawQuad(Texture* texture, const Rect& texRect, Size size, Color4 color, BlendMode blend = BlendMode::Alpha);
  // Vertices in node space (count a multiple of 3), transformed here.
  void drawTriangles(Texture* texture, BlendMode blend, const Vertex* v, size_t count);

  // Clip in design points, or nullptr for none; flushes first.
  void setClip(const Rect* clipInDesign);
  // Nested clipping (scroll views inside clipped nodes): draws from now on are cut to the
  // rectangle and to every clip pushed before it; popClip restores the clip before it.
  void pushClip(const Rect& clipInDesign);
  void popClip();
  // Hands the pending batch to the renderer.
  void flush();

  // Renderer calls made so far (frame statistics and tests).
  size_t drawCalls() const { return drawCalls_; }

 private:
  // Starts a new batch unless the pending one has this texture and blend; false when the
  // texture cannot be drawn.
  bool prepare(Texture* texture, BlendMode blend, TextureHandle& handle);
  Color4 faded(Color4 c) const;

  Renderer& renderer_;
  std::vector<Affine> stack_;
  std::vector<Rect> clips_;
  float alpha_ = 1;
  std::vector<Vertex> batch_;
  TextureHandle batchTexture_ = 0;
  BlendMode batchBlend_ = BlendMode::Alpha;
  size_t drawCalls_ = 0;
};

}  // namespace pobbly
