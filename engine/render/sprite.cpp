/*
 * Turns a file, a rectangle of a picture or a cached frame name into a node that draws that frame.
 * The lookups all end in createWithFrame, where a failed one becomes nullptr, and setDisplayFrame
 * then ties the content size to the frame.
 */
#include "engine/render/sprite.h"

#include <cstdio>

#include "engine/core/director.h"
#include "engine/render/draw_context.h"
#include "engine/render/texture.h"

namespace pobbly {

Sprite::Sprite(Director& director) : Node(director) { setAnchorPoint({0.5f, 0.5f}); }

std::shared_ptr<Sprite> Sprite::create(Director& director, const std::string& path) {
  return createWithFrame(director, SpriteFrame::fromFile(director.textures(), path));
}

std::shared_ptr<Sprite> Sprite::createWithRect(Director& director, const std::string& path,
                                               Rect pixelRect) {
  return createWithFrame(director, SpriteFrame::cut(director.textures().get(path), pixelRect));
}

std::shared_ptr<Sprite> Sprite::createWithFrameName(Director& director, const std::string& name) {
  return createWithFrame(director, director.spriteFrames().get(name));
}

std::shared_ptr<Sprite> Sprite::createWithFrame(Director& director,
                                                std::shared_ptr<SpriteFrame> frame) {
  if (!frame || !frame->texture) return nullptr;
  auto sprite = makeNode<Sprite>(director);
  sprite->setDisplayFrame(std::move(frame));
  return sprite;
}

void Sprite::setDisplayFrame(std::shared_ptr<SpriteFrame> frame) {
  if (!frame) return;
  frame_ = std::move(frame);
  // Overwrites a content size set earlier; draw maps the frame's rect onto the content size, so a
  // custom size must be set after this call.
  setContentSize(frame_->rect.size);
}

Texture* Sprite::texture() const { return frame_ ? frame_->texture.get() : nullptr; }

void Sprite::draw(DrawContext& dc) {
  if (!frame_ || !frame_->texture) return;
  Color4 c = color_;
  c.a = displayedOpacity();
  if (c.a == 0) return;
  dc.drawQuad(frame_->texture.get(), frame_->rect, contentSize(), c, BlendMode::Alpha);
}

std::string Sprite::shows() const {
  if (!frame_ || !frame_->texture) return {};
  if (!frame_->name.empty()) return "frame:" + frame_->name;
  const Texture& t = *frame_->texture;
  const Rect& r = frame_->rect;
  // A rect covering the whole picture gives the bare path, even when createWithRect made it.
  if (r == Rect{{0, 0}, t.size()}) return t.path();
  // %g drops trailing zeros, so a 64 x 64 rect at 32,0 gives "#32,0,64,64"; four numbers of at
  // most 12 characters each fit.
  char buf[96];
  std::snprintf(buf, sizeof buf, "#%g,%g,%g,%g", r.origin.x, r.origin.y, r.size.width,
                r.size.height);
  return t.path() + buf;
}

}  // namespace pobbly
