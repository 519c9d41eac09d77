// A nine-slice sprite: a picture cut into a 3 x 3 grid by its cap insets, drawn at any size by
// keeping the corners, stretching the edges along their length and the centre both ways.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"

namespace pobbly {

class Texture;

class Scale9Sprite : public Node {
 public:
  Scale9Sprite(Director& director, std::shared_ptr<Texture> texture, Rect capInsets);

  // capInsets: the centre cell in pixels, origin top-left of the image; an empty rect takes the
  // middle third each way. nullptr when the picture is missing. Anchor (0.5, 0.5); the content
  // size starts at the picture's size.
  static std::shared_ptr<Scale9Sprite> create(Director& director, const std::string& path,
                                              Rect capInsets = {});

  // The size it is drawn at. Below the sum of the corners, the corners shrink to fit.
  void setPreferredSize(Size size) { setContentSize(size); }
  void setColor(Color4 rgb) { color_ = {rgb.r, rgb.g, rgb.b, 255}; }
  Color4 color() const { return color_; }
  Texture* texture() const { return texture_.get(); }

  void draw(DrawContext& dc) override;
  const char* className() const override { return "Scale9Sprite"; }
  std::string shows() const override;

 private:
  std::shared_ptr<Texture> texture_;
  Rect insets_;
  Color4 color_;
};

}  // namespace pobbly
