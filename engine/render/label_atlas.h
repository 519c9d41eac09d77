// A number label drawn from a strip of equal cells ("0123456789"): character c shows cell
// (c - firstChar), counted left to right and then row by row when the strip wraps.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace pobbly {

class Texture;

class LabelAtlas : public Node {
 public:
  LabelAtlas(Director& director, std::shared_ptr<Texture> strip, int cellWidth, int cellHeight,
             char firstChar);

  // nullptr when the strip is missing or a cell size is not positive. Anchor (0, 0).
  static std::shared_ptr<LabelAtlas> create(Director& director, std::string text,
                                            const std::string& stripPath, int cellWidth,
                                            int cellHeight, char firstChar);

  // Content size becomes chars x cellWidth by cellHeight.
  void setString(std::string text);
  const std::string& string() const { return text_; }

  // The strip's cell index of each character; -1 for one the strip does not hold (drawn as a
  // gap).
  std::vector<int> cells() const;
  // The pixel rectangle of a cell of the strip.
  Rect cellRect(int cell) const;

  void setColor(Color4 rgb) { color_ = {rgb.r, rgb.g, rgb.b, 255}; }
  Color4 color() const { return color_; }

  void draw(DrawContext& dc) override;
  const char* className() const override { return "LabelAtlas"; }
  std::string shows() const override { return text_; }

 private:
  int cellCount() const;

  std::shared_ptr<Texture> strip_;
  int cellW_;
  int cellH_;
  char first_;
  std::string text_;
  Color4 color_;
};

}  // namespace pobbly
