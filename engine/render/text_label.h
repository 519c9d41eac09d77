// A line (or lines, split at '\n') of text in a named font, rendered once per change of text
// by the platform's font face into a white texture that the label's colour tints.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"

namespace pobbly {

class Texture;

class TextLabel : public Node {
 public:
  TextLabel(Director& director, std::string fontName, float fontSize);

  // nullptr when the font cannot be opened. Anchor (0.5, 0.5).
  static std::shared_ptr<TextLabel> create(Director& director, std::string utf8, std::string fontName, float fontSize);

  // Renders the text again; the content size becomes the rendered picture's size (0 x 0 for
  // an empty text).
  void setString(std::string utf8);
  const std::string& string() const { return text_; }
  void setColor(Color4 rgb) { color_ = {rgb.r, rgb.g, rgb.b, 255}; }
  Color4 color() const { return color_; }
  // The rendered text, or nullptr for an empty text.
  Texture* texture() const { return texture_.get(); }

  void draw(DrawContext& dc) override;
  const char* className() const override { return "TextLabel"; }
  std::string shows() const override { return text_; }

 private:
  std::string fontName_;
  float fontSize_;
  std::string text_;
  Color4 color_;
  std::shared_ptr<Texture> texture_;
};

}  // namespace pobbly
