#include "engine/render/scale9_sprite.h"

#include <algorithm>

#include "engine/core/director.h"
#include "engine/render/draw_context.h"
#include "engine/render/texture.h"

namespace pobbly {

Scale9Sprite::Scale9Sprite(Director& director, std::shared_ptr<Texture> texture, Rect capInsets)
    : Node(director), texture_(std::move(texture)) {
  setAnchorPoint({0.5f, 0.5f});
  Size full = texture_->size();
  Rect inner = capInsets;
  if (inner.size.width <= 0 || inner.size.height <= 0)
    inner = Rect{{full.width / 3, full.height / 3}, {full.width / 3, full.height / 3}};
  // Keep the centre cell inside the picture.
  inner.origin.x = std::clamp(inner.origin.x, 0.0f, full.width);
  inner.origin.y = std::clamp(inner.origin.y, 0.0f, full.height);
  inner.size.width = std::clamp(inner.size.width, 0.0f, full.width - inner.origin.x);
  inner.size.height = std::clamp(inner.size.height, 0.0f, full.height - inner.origin.y);
  insets_ = inner;
  setContentSize(full);
}

std::shared_ptr<Scale9Sprite> Scale9Sprite::create(Director& director, const std::string& path,
                                                   Rect capInsets) {
  auto texture = director.textures().get(path);
  if (!texture) return nullptr;
  return makeNode<Scale9Sprite>(director, std::move(texture), capInsets);
}

void Scale9Sprite::draw(DrawContext& dc) {
  Color4 c = color_;
  c.a = displayedOpacity();
  if (c.a == 0) return;
  Size full = texture_->size();
  Size size = contentSize();
  // Column and row edges in the picture (pixels, top-left origin).
  const float sx[4] = {0, insets_.minX(), insets_.maxX(), full.width};
  const float sy[4] = {0, insets_.minY(), insets_.maxY(), full.height};
  // Widths of the fixed borders, shrunk together when the size cannot hold them.
  float left = sx[1], right = full.width - sx[2];
  float top = sy[1], bottom = full.height - sy[2];
  float fx = left + right > size.width && left + right > 0 ? size.width / (left + right) : 1;
  float fy = top + bottom > size.height && top + bottom > 0 ? size.height / (top + bottom) : 1;
  left *= fx, right *= fx, top *= fy, bottom *= fy;
  // Edges on screen: x from the left, y from the bottom (so the picture's top row is row 0 at
  // the top).
  const float dx[4] = {0, left, std::max(left, size.width - right), size.width};
  const float dy[4] = {size.height, std::max(bottom, size.height - top), bottom, 0};
  Affine shift;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      Rect tex{{sx[col], sy[row]}, {sx[col + 1] - sx[col], sy[row + 1] - sy[row]}};
      Size cell{dx[col + 1] - dx[col], dy[row] - dy[row + 1]};
      if (tex.size.width <= 0 || tex.size.height <= 0 || cell.width <= 0 || cell.height <= 0) continue;
      shift.tx = dx[col];
      shift.ty = dy[row + 1];
      dc.pushTransform(shift);
      dc.drawQuad(texture_.get(), tex, cell, c);
      dc.popTransform();
    }
}

std::string Scale9Sprite::shows() const { return texture_->path(); }

}  // namespace pobbly
