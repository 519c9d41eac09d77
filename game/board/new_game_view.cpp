/*
 * Sets up the game screen and keeps the basic operations on its grid of tiles. addImageCache cuts
 * the tile sheet into frames named by tile code, makeTile turns a code into a sprite, and putTile
 * places it in both the grid and the board container. A tile's tag is its code, so the tags are
 * the board's state, and codes() copies them out for the plain rule functions.
 */
#include "game/board/new_game_view.h"

#include <cmath>
#include <string>

#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/services/log.h"

namespace pobbly {

using namespace game;

bool NewGameView::init() {
  if (!BasicActivity::init()) return false;
  setKeypadEnabled(true);
  // The frames are registered before InitView, since tiles are looked up by frame name.
  addImageCache();
  InitView();
  OpeningAnimation();
  seedAccumulator = 0;
  return true;
}

void NewGameView::addImageCache() {
  auto sheet = director_.textures().get(kTileSheet);
  if (!sheet) {
    director_.log().write(std::string("missing tile sheet ") + kTileSheet);
    return;
  }
  auto& frames = director_.spriteFrames();
  for (int n = 0; n < 20; ++n) {
    auto f = std::make_shared<SpriteFrame>();
    f->texture = sheet;
    // Five cells to a row of the sheet: code 13 (colour 3, boxed) is cut from column 3, row 2.
    f->rect = Rect{{static_cast<float>(kTileCell * (n % 5)), static_cast<float>(kTileCell * (n / 5))},
                   {static_cast<float>(kTileCell), static_cast<float>(kTileCell)}};
    f->name = std::to_string(n);
    frames.add(f->name, f);
  }
}

std::shared_ptr<Sprite> NewGameView::makeTile(int code) {
  auto tile = Sprite::createWithFrameName(director_, std::to_string(code));
  if (!tile) return nullptr;
  tile->setTag(code);
  tile->setScale(kTileScale);
  return tile;
}

// Does not take an earlier tile out of the container, so an occupied cell goes through clearCell
// first.
void NewGameView::putTile(int c, int r, int code, Vec2 position) {
  auto tile = makeTile(code);
  if (!tile || !boardContainer) return;
  tile->setPosition(position);
  boardContainer->addChild(tile, 0, code);
  grid[cellIndex(c, r)] = std::move(tile);
}

void NewGameView::clearCell(int c, int r) {
  auto& cell = grid[cellIndex(c, r)];
  if (cell) cell->removeFromParent(true);
  cell.reset();
}

void NewGameView::replaceTile(int c, int r, int code) {
  auto& cell = grid[cellIndex(c, r)];
  if (!cell) return;
  // The position is copied first because clearCell lets go of the tile.
  Vec2 p = cell->position();
  clearCell(c, r);
  putTile(c, r, code, {static_cast<float>(static_cast<int>(p.x)), static_cast<float>(static_cast<int>(p.y))});
}

std::array<int, kCells> NewGameView::codes() const {
  std::array<int, kCells> out;
  for (int i = 0; i < kCells; ++i) out[i] = grid[i] ? grid[i]->tag() : -1;
  return out;
}

void NewGameView::ResetIsSelect() { isSelect.fill(0); }

}  // namespace pobbly
