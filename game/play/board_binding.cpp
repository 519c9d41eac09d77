// The one place where the board's state meets its sprites: each rule result (tiles laid, a pop,
// a fall, a rise's shift, a waiting row) changes the codes of the PlayState and the sprites that
// mirror them together. A tile's sprite shows the frame of its code and carries it as its tag;
// the grid holds the sprites by cell. A cell has a code exactly while it has a sprite.
#include <string>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/services/clock.h"
#include "engine/services/log.h"
#include "game/play/new_game_view.h"
#include "game/rules/falls.h"
#include "game/rules/generation.h"
#include "game/rules/pop.h"
#include "game/rules/rise.h"

namespace pobbly {

using namespace game;

namespace {
// The director's generator and wall clock, as the board's rules draw from them.
class DirectorRandom : public BoardRandom {
 public:
  explicit DirectorRandom(Director& d) : d_(d) {}
  void seed(uint32_t s) override { d_.random().seed(s); }
  int32_t next() override { return d_.random().next(); }
  int64_t nowSeconds() override { return d_.clock().nowSeconds(); }

 private:
  Director& d_;
};

Vec2 wholePoints(Vec2 p) {
  return {static_cast<float>(static_cast<int>(p.x)), static_cast<float>(static_cast<int>(p.y))};
}
}  // namespace

std::unique_ptr<BoardRandom> NewGameView::boardRandom() { return std::make_unique<DirectorRandom>(director_); }

std::shared_ptr<Sprite> NewGameView::makeTile(int code) {
  auto tile = Sprite::createWithFrameName(director_, std::to_string(code));
  if (!tile) return nullptr;
  tile->setTag(code);
  tile->setScale(kTileScale);
  return tile;
}

void NewGameView::putTile(int c, int r, int code, Vec2 position) {
  auto tile = makeTile(code);
  if (!tile || !boardContainer) return;
  tile->setPosition(position);
  boardContainer->addChild(tile, 0, code);
  grid[cellIndex(c, r)] = std::move(tile);
  PlayState::codes[cellIndex(c, r)] = code;
}

void NewGameView::clearCell(int c, int r) {
  auto& cell = grid[cellIndex(c, r)];
  if (cell) cell->removeFromParent(true);
  cell.reset();
  PlayState::codes[cellIndex(c, r)] = kEmpty;
}

void NewGameView::forgetBoardTiles() {
  for (auto& cell : grid) cell.reset();
  for (auto& tile : risingRow) tile.reset();
  PlayState::codes.fill(kEmpty);
}

void NewGameView::replaceTile(int c, int r, int code) {
  auto& cell = grid[cellIndex(c, r)];
  if (!cell) return;
  Vec2 p = cell->position();
  clearCell(c, r);
  putTile(c, r, code, wholePoints(p));
}

GameProbe NewGameView::probe() const {
  GameProbe p;
  static_cast<PlayState&>(p) = *this;
  if (boardContainer) {
    p.boardPosition = boardContainer->position();
    for (int i = 0; i < kCells; ++i) p.tilesOnScreen[i] = tileOnScreen(i);
  }
  return p;
}

std::optional<Vec2> NewGameView::tileOnScreen(int cell) const {
  if (!boardContainer || !grid[cell]) return std::nullopt;
  return boardContainer->position() + grid[cell]->position();
}

void NewGameView::layTiles(const std::vector<Placement>& tiles) {
  for (const Placement& t : tiles)
    putTile(columnOf(t.cell), rowOf(t.cell), t.code, cellPosition(columnOf(t.cell), rowOf(t.cell)));
}

void NewGameView::showPopEffect(const PopEffect& effect) {
  int c = columnOf(effect.cell), r = rowOf(effect.cell);
  if (effect.after == kEmpty)
    clearCell(c, r);
  else
    replaceTile(c, r, effect.after);  // the box goes; the tile and its mark stay
}

void NewGameView::showFall(const Fall& fall) {
  grid[fall.to()] = std::move(grid[fall.from()]);
  grid[fall.from()].reset();
  PlayState::codes[fall.to()] = PlayState::codes[fall.from()];
  PlayState::codes[fall.from()] = kEmpty;
  ++fallingCount;
  int gap = fall.fromRow - fall.toRow;
  grid[fall.to()]->runAction(Sequence::create({JumpBy::create(0.15f, {0, -kPitch * gap}, 70, 1),
                                               CallFunc::create([this] { XIajiangCallback(); }, "XIajiangCallback")}));
}

void NewGameView::clearWaitingRow() {
  if (waitingRowBatch) waitingRowBatch->removeAllChildren(true);
  waitingTiles.fill(nullptr);
  PlayState::waitingRow.fill(kEmpty);
}

void NewGameView::showWaitingRow(const Row& row) {
  for (int i = 0; i < kColumns; ++i) {
    auto tile = makeTile(row[i]);
    if (!tile) continue;
    tile->setPosition(columnX(i) + kWaitingRowEntry, kWaitingRowY);
    tile->runAction(MoveTo::create(0.5f, {columnX(i), kWaitingRowY}));
    waitingRowBatch->addChild(tile, 2, row[i]);
    waitingTiles[i] = std::move(tile);
    PlayState::waitingRow[i] = row[i];
  }
}

void NewGameView::startRisingRow() {
  for (int c = 0; c < kColumns; ++c) {
    risingRow[c].reset();
    if (!waitingTiles[c] || !boardContainer) continue;
    // The waiting row's own code: a freeze is applied only when the row settles.
    auto tile = makeTile(PlayState::waitingRow[c]);
    if (!tile) continue;
    tile->setPosition(columnX(c), kRisingRowY);
    boardContainer->addChild(tile, 0, tile->tag());
    risingRow[c] = std::move(tile);
  }
}

void NewGameView::showRiseShift() {
  shiftUpOneRow(grid, Cell{});
  shiftUpOneRow(PlayState::codes, kEmpty);
  shiftUpOneRow(marks, uint8_t{0});
  for (int c = 0; c < kColumns; ++c)
    for (int r = 1; r < kRows; ++r)
      if (Sprite* tile = tileSprite(c, r)) tile->setPosition(wholePoints(tile->position()) + Vec2{0, kPitch});
  for (int c = 0; c < kColumns; ++c) {
    if (!risingRow[c]) continue;
    int code = risenCode(risingRow[c]->tag(), frozen == 1);
    director_.log().write("risen " + std::to_string(c) + ": " + std::to_string(code));
    putTile(c, 0, code, cellPosition(c, 0));
    risingRow[c]->removeFromParent(true);
    risingRow[c].reset();
  }
}

}  // namespace pobbly
