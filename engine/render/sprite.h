// A node that shows one sprite frame: a whole picture, a rectangle of one, or a named frame of
// the shared frame cache. One pixel of the frame is one design point.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_frame.h"

namespace pobbly {

class Texture;

class Sprite : public Node {
 public:
  explicit Sprite(Director& director);

  // Each returns nullptr when the picture or frame cannot be had.
  static std::shared_ptr<Sprite> create(Director& director, const std::string& path);
  // pixelRect: pixels, origin top-left of the image.
  static std::shared_ptr<Sprite> createWithRect(Director& director, const std::string& path,
                                                Rect pixelRect);
  // A frame of the director's shared frame cache.
  static std::shared_ptr<Sprite> createWithFrameName(Director& director, const std::string& name);
  static std::shared_ptr<Sprite> createWithFrame(Director& director,
                                                 std::shared_ptr<SpriteFrame> frame);

  // Shows another frame; the content size becomes its rect's size. A null frame is ignored.
  void setDisplayFrame(std::shared_ptr<SpriteFrame> frame);
  const std::shared_ptr<SpriteFrame>& displayFrame() const { return frame_; }
  bool isFrameDisplayed(const SpriteFrame* frame) const { return frame_.get() == frame; }
  Texture* texture() const;
  Rect textureRect() const { return frame_ ? frame_->rect : Rect{}; }

  // Tint; the alpha comes from the node's opacity, so color.a is ignored.
  void setColor(Color4 rgb) { color_ = {rgb.r, rgb.g, rgb.b, 255}; }
  Color4 color() const { return color_; }

  void draw(DrawContext& dc) override;
  const char* className() const override { return "Sprite"; }
  // "frame:<name>" for a named frame, the image path for a whole picture, "path#x,y,w,h" for
  // any other rectangle of a picture.
  std::string shows() const override;

 private:
  std::shared_ptr<SpriteFrame> frame_;
  Color4 color_;
};

}  // namespace pobbly
