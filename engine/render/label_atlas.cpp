/*
 * Draws a string as a row of equal cells cut from one texture. setString stores the text and sizes
 * the node; draw takes each byte's index from cells() and its pixels from cellRect, and adds a
 * quad for each cell found. Text is handled byte by byte, so a multi-byte UTF-8 character takes
 * several places.
 */
#include "engine/render/label_atlas.h"

#include <algorithm>

#include "engine/core/director.h"
#include "engine/render/draw_context.h"
#include "engine/render/texture.h"

namespace pobbly {

LabelAtlas::LabelAtlas(Director& director, std::shared_ptr<Texture> strip, int cellWidth,
                       int cellHeight, char firstChar)
    : Node(director), strip_(std::move(strip)), cellW_(cellWidth), cellH_(cellHeight),
      first_(firstChar) {}

std::shared_ptr<LabelAtlas> LabelAtlas::create(Director& director, std::string text,
                                               const std::string& stripPath, int cellWidth,
                                               int cellHeight, char firstChar) {
  // cellCount and cellRect divide by these sizes, so zero must not get through.
  if (cellWidth <= 0 || cellHeight <= 0) return nullptr;
  auto strip = director.textures().get(stripPath);
  if (!strip) return nullptr;
  auto label = makeNode<LabelAtlas>(director, std::move(strip), cellWidth, cellHeight, firstChar);
  label->setString(std::move(text));
  return label;
}

void LabelAtlas::setString(std::string text) {
  text_ = std::move(text);
  setContentSize({static_cast<float>(cellW_) * static_cast<float>(text_.size()),
                  static_cast<float>(cellH_)});
}

int LabelAtlas::cellCount() const {
  // Whole cells only: a 70-pixel strip with 16-pixel cells has 4 columns.
  int cols = strip_->width() / cellW_, rows = strip_->height() / cellH_;
  return cols * rows;
}

std::vector<int> LabelAtlas::cells() const {
  std::vector<int> out;
  out.reserve(text_.size());
  int count = cellCount();
  for (char ch : text_) {
    // Unsigned, so bytes from 0x80 up do not turn negative where char is signed. '7' with first_
    // '0' gives 55 - 48 = 7.
    int cell = static_cast<unsigned char>(ch) - static_cast<unsigned char>(first_);
    out.push_back(cell >= 0 && cell < count ? cell : -1);
  }
  return out;
}

Rect LabelAtlas::cellRect(int cell) const {
  // At least 1, to avoid dividing by zero on a strip narrower than a cell. With 5 columns of 16 x
  // 20 cells, cell 7 starts at (32, 20).
  int cols = std::max(1, strip_->width() / cellW_);
  return Rect{{static_cast<float>(cellW_ * (cell % cols)), static_cast<float>(cellH_ * (cell / cols))},
              {static_cast<float>(cellW_), static_cast<float>(cellH_)}};
}

void LabelAtlas::draw(DrawContext& dc) {
  Color4 c = color_;
  c.a = displayedOpacity();
  if (c.a == 0 || text_.empty()) return;
  Size cell{static_cast<float>(cellW_), static_cast<float>(cellH_)};
  Affine shift;
  int i = 0;
  for (int index : cells()) {
    if (index >= 0) {
      shift.tx = static_cast<float>(cellW_ * i);
      dc.pushTransform(shift);
      dc.drawQuad(strip_.get(), cellRect(index), cell, c);
      dc.popTransform();
    }
    // Counts gaps too, so later characters keep their place.
    ++i;
  }
}

}  // namespace pobbly
