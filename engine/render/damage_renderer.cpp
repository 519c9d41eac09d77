#include "engine/render/damage_renderer.h"

#include <algorithm>

namespace pobbly {

namespace {

Rect unite(const Rect& a, const Rect& b) {
  const float x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
  const float x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

std::optional<Rect> intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
  const float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return Rect{{x0, y0}, {x1 - x0, y1 - y0}};
}

bool sameVertex(const Vertex& a, const Vertex& b) {
  return a.pos == b.pos && a.u == b.u && a.v == b.v && a.color == b.color;
}

// Edges rounded to pixels on both sides: the damage is widened so that antialiased and
// filtered edges are redrawn too.
constexpr float kDamageMargin = 2;

}  // namespace

bool DamageRenderer::Command::operator==(const Command& o) const {
  if (isClip != o.isClip) return false;
  if (isClip) return clipOn == o.clipOn && (!clipOn || clip == o.clip);
  return texture == o.texture && blend == o.blend && vertices.size() == o.vertices.size() &&
         std::equal(vertices.begin(), vertices.end(), o.vertices.begin(), sameVertex);
}

Rect DamageRenderer::Command::bounds() const {
  float x0 = vertices[0].pos.x, x1 = x0, y0 = vertices[0].pos.y, y1 = y0;
  for (const Vertex& v : vertices) {
    x0 = std::min(x0, v.pos.x);
    x1 = std::max(x1, v.pos.x);
    y0 = std::min(y0, v.pos.y);
    y1 = std::max(y1, v.pos.y);
  }
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

void DamageRenderer::setViewport(const Viewport& viewport) {
  const bool same = haveViewport_ && viewport.design == viewport_.design &&
                    viewport.outputWidth == viewport_.outputWidth &&
                    viewport.outputHeight == viewport_.outputHeight && viewport.x == viewport_.x &&
                    viewport.y == viewport_.y && viewport.width == viewport_.width &&
                    viewport.height == viewport_.height;
  if (!same) whole_ = true;
  viewport_ = viewport;
  haveViewport_ = true;
  inner_.setViewport(viewport);
}

void DamageRenderer::destroyTexture(TextureHandle texture) {
  // A later texture may get the same handle: a frame that looks the same may then differ.
  whole_ = true;
  inner_.destroyTexture(texture);
}

void DamageRenderer::setTarget(TextureHandle target) {
  // Drawing into textures (transitions) is not followed: those frames are drawn whole.
  if (target) whole_ = true;
  frame_.push_back({.isClip = true, .clipOn = false});
  inner_.setTarget(target);  // created targets live in the renderer behind; the frame replays later
}

void DamageRenderer::beginFrame(Color4 clear) {
  if (clear != clear_) whole_ = true;
  clear_ = clear;
  frame_.clear();
}

void DamageRenderer::clear(Color4) { whole_ = true; }

void DamageRenderer::setClip(const Rect* clip) {
  Command c;
  c.isClip = true;
  c.clipOn = clip != nullptr;
  if (clip) c.clip = *clip;
  frame_.push_back(std::move(c));
}

void DamageRenderer::drawTriangles(TextureHandle texture, BlendMode blend, const Vertex* vertices, size_t count) {
  count -= count % 3;
  if (count == 0) return;
  Command c;
  c.texture = texture;
  c.blend = blend;
  c.vertices.assign(vertices, vertices + count);
  frame_.push_back(std::move(c));
}

std::optional<Rect> DamageRenderer::difference(const std::vector<Command>& a, const std::vector<Command>& b,
                                               bool& whole) const {
  if (a.size() != b.size()) {
    whole = true;
    return std::nullopt;
  }
  std::optional<Rect> damage;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (a[i].isClip || b[i].isClip) {
      whole = true;
      return std::nullopt;
    }
    const Rect changed = unite(a[i].bounds(), b[i].bounds());
    damage = damage ? unite(*damage, changed) : changed;
  }
  return damage;
}

void DamageRenderer::replay(const std::optional<Rect>& within) {
  for (const Command& c : frame_) {
    if (c.isClip) {
      if (!within) {
        inner_.setClip(c.clipOn ? &c.clip : nullptr);
        continue;
      }
      std::optional<Rect> clip = c.clipOn ? intersect(c.clip, *within) : within;
      // Nothing of this clip is inside the damage: an empty clip draws nothing.
      const Rect none{{within->minX(), within->minY()}, {0, 0}};
      inner_.setClip(clip ? &*clip : &none);
      continue;
    }
    inner_.drawTriangles(c.texture, c.blend, c.vertices.data(), c.vertices.size());
  }
}

void DamageRenderer::endFrame() {
  bool whole = whole_;
  std::optional<Rect> damage;
  if (!whole) damage = difference(last_, frame_, whole);
  drew_ = true;
  damage_.reset();
  if (!whole && !damage) {
    drew_ = false;  // the same frame again: the output already shows it
  } else if (!whole && inner_.beginFrameOverLast()) {
    const Rect d{{damage->minX() - kDamageMargin, damage->minY() - kDamageMargin},
                 {damage->size.width + 2 * kDamageMargin, damage->size.height + 2 * kDamageMargin}};
    damage_ = d;
    // The backdrop under the damage, then the frame's drawing clipped to it. The backdrop
    // reaches past the clip, so that every pixel the clip lets through gets it, whatever the
    // rasteriser makes of an edge that falls inside a pixel.
    inner_.setClip(&d);
    const Rect b{{d.minX() - kDamageMargin, d.minY() - kDamageMargin},
                 {d.size.width + 2 * kDamageMargin, d.size.height + 2 * kDamageMargin}};
    const Vertex bl{{b.minX(), b.minY()}, 0, 0, clear_}, br{{b.maxX(), b.minY()}, 0, 0, clear_};
    const Vertex tl{{b.minX(), b.maxY()}, 0, 0, clear_}, tr{{b.maxX(), b.maxY()}, 0, 0, clear_};
    const Vertex backdrop[] = {bl, br, tr, bl, tr, tl};
    inner_.drawTriangles(0, BlendMode::Alpha, backdrop, 6);
    replay(d);
    inner_.endFrame();
  } else {
    inner_.beginFrame(clear_);
    replay(std::nullopt);
    inner_.endFrame();
  }
  whole_ = false;
  last_.swap(frame_);
  frame_.clear();
}

}  // namespace pobbly
