// A sprite frame: a rectangle of a texture that a sprite shows, and the shared cache of named
// frames (the tile sheet's cells are registered under their codes).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/geometry.h"

namespace pobbly {

class Texture;
class TextureCache;

struct SpriteFrame {
  std::shared_ptr<Texture> texture;
  Rect rect;  // pixels, origin top-left of the image
  std::string name;

  // The whole picture of a texture.
  static std::shared_ptr<SpriteFrame> whole(std::shared_ptr<Texture> texture, std::string name = {});
  // A rectangle of a texture; nullptr when the texture is missing.
  static std::shared_ptr<SpriteFrame> cut(std::shared_ptr<Texture> texture, Rect rect,
                                          std::string name = {});
  // The whole picture of an asset file; nullptr when it cannot be loaded.
  static std::shared_ptr<SpriteFrame> fromFile(TextureCache& textures, const std::string& path);
};

class SpriteFrameCache {
 public:
  SpriteFrameCache() = default;
  SpriteFrameCache(const SpriteFrameCache&) = delete;
  SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

  // Adding a name that is already there replaces its frame.
  void add(const std::string& name, std::shared_ptr<SpriteFrame> frame);
  // nullptr when there is no such frame.
  std::shared_ptr<SpriteFrame> get(const std::string& name) const;
  bool has(const std::string& name) const { return frames_.count(name) != 0; }
  void remove(const std::string& name) { frames_.erase(name); }
  void clear() { frames_.clear(); }
  size_t size() const { return frames_.size(); }

 private:
  std::map<std::string, std::shared_ptr<SpriteFrame>, std::less<>> frames_;
};

}  // namespace pobbly
