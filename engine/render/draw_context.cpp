/*
 * Collects transformed triangles in one batch and hands them to the renderer when the texture,
 * blend mode or clip changes, or on flush. Vertices go through the top of the transform stack and
 * are faded as they are added, so later transform or alpha changes leave pending ones alone. Clips
 * are applied by the renderer instead, which is why a clip change flushes first.
 */
#include "engine/render/draw_context.h"

#include <algorithm>
#include <cmath>

#include "engine/render/texture.h"

namespace pobbly {

DrawContext::DrawContext(Renderer& renderer) : renderer_(renderer) {
  stack_.reserve(16);
  stack_.push_back(Affine{});
  batch_.reserve(6 * 128);
}

// Sends what is still pending, so the renderer must outlive this object.
DrawContext::~DrawContext() { flush(); }

void DrawContext::pushTransform(const Affine& local) { stack_.push_back(stack_.back() * local); }

void DrawContext::popTransform() {
  // The identity at the bottom stays, so an unbalanced pop cannot empty the stack.
  if (stack_.size() > 1) stack_.pop_back();
}

void DrawContext::setGlobalAlpha(float a) { alpha_ = std::clamp(a, 0.0f, 1.0f); }

Color4 DrawContext::faded(Color4 c) const {
  if (alpha_ >= 1) return c;
  // Rounded: 255 at alpha 0.5 is 127.5 and becomes 128.
  c.a = static_cast<uint8_t>(std::lround(c.a * alpha_));
  return c;
}

bool DrawContext::prepare(Texture* texture, BlendMode blend, TextureHandle& handle) {
  handle = 0;
  if (texture) {
    handle = texture->handle(renderer_);
    if (!handle) return false;
  }
  // The flush must come before batchTexture_ and batchBlend_ change, as it draws the old vertices
  // with them.
  if (!batch_.empty() && (handle != batchTexture_ || blend != batchBlend_)) flush();
  batchTexture_ = handle;
  batchBlend_ = blend;
  return true;
}

void DrawContext::drawQuad(Texture* texture, const Rect& texRect, Size size, Color4 color, BlendMode blend) {
  TextureHandle handle;
  if (!prepare(texture, blend, handle)) return;
  float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  if (texture && texture->width() > 0 && texture->height() > 0) {
    float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    u0 = texRect.minX() / w;
    u1 = texRect.maxX() / w;
    v0 = texRect.minY() / h;  // the rect's top row
    v1 = texRect.maxY() / h;
  }
  const Affine& t = transform();
  Color4 c = faded(color);
  // Node space is y-up and the image is top row first: the quad's bottom edge shows the rect's
  // last row.
  Vertex bl{t.apply({0, 0}), u0, v1, c};
  Vertex br{t.apply({size.width, 0}), u1, v1, c};
  Vertex tr{t.apply({size.width, size.height}), u1, v0, c};
  Vertex tl{t.apply({0, size.height}), u0, v0, c};
  batch_.insert(batch_.end(), {bl, br, tr, bl, tr, tl});
}

void DrawContext::drawTriangles(Texture* texture, BlendMode blend, const Vertex* v, size_t count) {
  if (!v || count < 3) return;
  // Drops an incomplete last triangle: 8 vertices become 6.
  count -= count % 3;
  TextureHandle handle;
  if (!prepare(texture, blend, handle)) return;
  const Affine& t = transform();
  for (size_t i = 0; i < count; ++i) {
    Vertex out = v[i];
    out.pos = t.apply(v[i].pos);
    out.color = faded(v[i].color);
    batch_.push_back(out);
  }
}

void DrawContext::setClip(const Rect* clipInDesign) {
  flush();
  renderer_.setClip(clipInDesign);
}

// In x, an outer clip of 0 to 100 and a new one of 80 to 150 leave 80 to 100, width 20. A new one
// of 120 to 150 misses the outer clip and would give -20, so the width is held at 0.
void DrawContext::pushClip(const Rect& clip) {
  Rect r = clip;
  if (!clips_.empty()) {
    const Rect& outer = clips_.back();
    float x0 = std::max(r.minX(), outer.minX()), y0 = std::max(r.minY(), outer.minY());
    float x1 = std::min(r.maxX(), outer.maxX()), y1 = std::min(r.maxY(), outer.maxY());
    r = Rect{{x0, y0}, {std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)}};
  }
  clips_.push_back(r);
  setClip(&clips_.back());
}

void DrawContext::popClip() {
  if (clips_.empty()) return;
  clips_.pop_back();
  // Each stored clip is already cut to the ones below it, so the top one alone is enough.
  setClip(clips_.empty() ? nullptr : &clips_.back());
}

void DrawContext::flush() {
  if (batch_.empty()) return;
  renderer_.drawTriangles(batchTexture_, batchBlend_, batch_.data(), batch_.size());
  ++drawCalls_;
  batch_.clear();
}

}  // namespace pobbly
