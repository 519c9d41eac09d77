/*
 * Ties a node to one shared texture, whose reference it holds for as long as it lives. The texture
 * is looked up before the node is made, so a missing picture leaves no half-built batch behind.
 */
#include "engine/render/sprite_batch.h"

#include "engine/core/director.h"
#include "engine/render/texture.h"

namespace pobbly {

SpriteBatch::SpriteBatch(Director& director, std::shared_ptr<Texture> texture, int capacity)
    : Node(director), texture_(std::move(texture)), capacity_(capacity) {}

std::shared_ptr<SpriteBatch> SpriteBatch::create(Director& director, const std::string& path,
                                                 int capacity) {
  auto texture = director.textures().get(path);
  if (!texture) return nullptr;
  return makeNode<SpriteBatch>(director, std::move(texture), capacity);
}

std::string SpriteBatch::shows() const { return texture_ ? texture_->path() : std::string(); }

}  // namespace pobbly
