/*
 * Turns a string into a white texture and draws it tinted. setString first looks in the texture
 * cache for a picture another label has rendered, and otherwise renders one and registers it
 * there. The cache refers to such pictures weakly, so it is the label's texture_ that keeps one
 * alive.
 */
#include "engine/render/text_label.h"

#include <algorithm>
#include <cmath>

#include "engine/core/director.h"
#include "engine/render/draw_context.h"
#include "engine/render/font_cache.h"
#include "engine/render/texture.h"

namespace pobbly {

TextLabel::TextLabel(Director& director, std::string fontName, float fontSize)
    : Node(director), fontName_(std::move(fontName)), fontSize_(fontSize) {
  setAnchorPoint({0.5f, 0.5f});
}

std::shared_ptr<TextLabel> TextLabel::create(Director& director, std::string utf8, std::string fontName,
                                             float fontSize) {
  if (!director.fonts().font(fontName, fontSize)) return nullptr;
  auto label = makeNode<TextLabel>(director, std::move(fontName), fontSize);
  label->setString(std::move(utf8));
  return label;
}

void TextLabel::setString(std::string utf8) {
  text_ = std::move(utf8);
  // Cleared first, so each early return below leaves an empty 0 x 0 label and not the previous
  // text's picture.
  texture_.reset();
  setContentSize({});
  if (text_.empty()) return;
  FontCache& fonts = director_.fonts();
  FontFace* font = fonts.font(fontName_, fontSize_);
  if (!font) return;
  // The picture is white and tinted when drawn, so labels of one text, font and size share it.
  std::string key =
      "text:" + fonts.fileFor(fontName_) + ":" + std::to_string(std::max(1L, std::lround(fontSize_))) + ":" + text_;
  // The key holds the rounded size: 23.6 becomes 24 and 0.3 becomes 1, so labels whose sizes round
  // alike share a picture.
  TextureCache& textures = director_.textures();
  texture_ = textures.find(key);
  if (!texture_) {
    Image image;
    if (!font->render(text_, image)) return;
    texture_ = textures.fromImage(key, std::move(image));
  }
  if (texture_) setContentSize(texture_->size());
}

void TextLabel::draw(DrawContext& dc) {
  if (!texture_) return;
  Color4 c = color_;
  c.a = displayedOpacity();
  if (c.a == 0) return;
  dc.drawQuad(texture_.get(), Rect{{0, 0}, texture_->size()}, contentSize(), c);
}

}  // namespace pobbly
