/*
 * Builds frames and keeps the named ones in a map. whole and fromFile both end in cut, and a null
 * texture passes through each step as nullptr, so callers need to test just the final result.
 */
#include "engine/render/sprite_frame.h"

#include "engine/render/texture.h"

namespace pobbly {

std::shared_ptr<SpriteFrame> SpriteFrame::whole(std::shared_ptr<Texture> texture, std::string name) {
  if (!texture) return nullptr;
  // The size must be read before the next line moves texture away.
  Rect rect{{0, 0}, texture->size()};
  return cut(std::move(texture), rect, std::move(name));
}

std::shared_ptr<SpriteFrame> SpriteFrame::cut(std::shared_ptr<Texture> texture, Rect rect,
                                              std::string name) {
  if (!texture) return nullptr;
  auto f = std::make_shared<SpriteFrame>();
  f->texture = std::move(texture);
  f->rect = rect;
  f->name = std::move(name);
  return f;
}

std::shared_ptr<SpriteFrame> SpriteFrame::fromFile(TextureCache& textures, const std::string& path) {
  return whole(textures.get(path));
}

void SpriteFrameCache::add(const std::string& name, std::shared_ptr<SpriteFrame> frame) {
  if (!frame) return;
  frames_[name] = std::move(frame);
}

std::shared_ptr<SpriteFrame> SpriteFrameCache::get(const std::string& name) const {
  auto it = frames_.find(name);
  // The frame is shared, so a holder keeps it after the name is removed or replaced.
  return it == frames_.end() ? nullptr : it->second;
}

}  // namespace pobbly
