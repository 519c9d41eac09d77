// The waiting row below the board, the row-rise timer and the shift of a finished rise.
#include <algorithm>
#include <string>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/services/audio.h"
#include "engine/services/clock.h"
#include "engine/services/log.h"
#include "game/board/board_rules.h"
#include "game/board/new_game_view.h"

namespace pobbly {

using namespace game;

// Picks the column, 0 to 7, of the boxed tile. The seed is the current second, so repeated calls
// within one second give the same column.
int NewGameView::GetKuang() {
  auto& random = director_.random();
  random.seed(static_cast<uint32_t>(director_.clock().nowSeconds()));
  return random.next() % 8;
}

void NewGameView::addUpExpression() {
  if (!waitingRowBatch) return;
  waitingRowBatch->removeAllChildren(true);
  waitingRow.fill(nullptr);
  auto& random = director_.random();
  auto& clock = director_.clock();
  const ColourCounts& counts = colourCountsFor(riseCount);
  for (int i = 0; i < kColumns; ++i) {
    // The column is added to the seed so that neighbours do not start from the same one.
    random.seed(static_cast<uint32_t>(clock.nowSeconds() + i));
    int32_t t = random.next();
    if (t % 3 != 0) {
      int32_t u = random.next();
      seedAccumulator += (u % 3 == 1) ? 1 : 2;
    }
    // The sum is carried from row to row and kept below 3123.
    seedAccumulator %= 3123;
    int32_t v = random.next();
    int64_t now = clock.nowSeconds();
    random.seed(static_cast<uint32_t>(seedAccumulator + v % 2312 + now % 3655));
    // All three draws are made whatever the column, so the order of these lines decides which
    // number each colour comes from.
    int outer = random.next() % counts.outer;
    int nextToOuter = random.next() % counts.nextToOuter;
    int middle = random.next() % counts.middle;
    int colour = (i == 0 || i == 7) ? outer : (i == 1 || i == 6) ? nextToOuter : middle;
    int code = colour;
    // Rows made at rise counts 0, 5, 10 and so on can get a boxed tile: colour 2 becomes code 12.
    if (riseCount % 5 == 0 && GetKuang() == i) code += 10;
    director_.log().write("waiting row " + std::to_string(i) + ": " + std::to_string(code));
    auto tile = makeTile(code);
    if (!tile) continue;
    tile->setPosition(kPitch * i + 1055, kWaitingRowY);
    tile->runAction(MoveTo::create(0.5f, {kPitch * i + 55, kWaitingRowY}));
    waitingRowBatch->addChild(tile, 2, code);
    waitingRow[i] = std::move(tile);
  }
}

void NewGameView::UpMove() {
  // A firing that comes while the last rise is still settling (the thaw can cause it) waits for
  // that rise: a second rise on top of it would orphan the first rising row.
  if (std::any_of(risingRow.begin(), risingRow.end(), [](const auto& t) { return t != nullptr; })) {
    schedule("UpMove", 0, [this] { UpMove(); });
    return;
  }
  unschedule("UpMove");
  bool over = false;
  // A tile in the top row has nowhere to go, so the game ends before anything moves.
  for (int c = 0; c < kColumns; ++c) {
    if (tileAt(c, kRows - 1)) {
      playSoundEffect("music/fail.mp3");
      over = true;
    }
  }
  if (over) {
    gameOver();
    return;
  }
  if (boardContainer)
    boardContainer->runAction(Sequence::create(
        {MoveBy::create(0.5f, {0, kPitch}), CallFunc::create([this] { ActionFinshcallback(); }, "ActionFinshcallback")}));
  gameState = Playing;
  for (int c = 0; c < kColumns; ++c) {
    risingRow[c].reset();
    if (!waitingRow[c] || !boardContainer) continue;
    // The waiting row's own code: a freeze is applied only when the row settles.
    auto tile = makeTile(waitingRow[c]->tag());
    if (!tile) continue;
    tile->setPosition(kPitch * c + 55, kRisingRowY);
    boardContainer->addChild(tile, 0, tile->tag());
    risingRow[c] = std::move(tile);
  }
  // Comes after the loop above, which still needs the codes of the old waiting row.
  addUpExpression();
  // The interval uses the count before it goes up: a rise at count 20 sets 4 s, the next at 21
  // sets 3.5 s.
  schedule("UpMove", riseIntervalFor(riseCount), [this] { UpMove(); });
  ++riseCount;
}

// Turns a finished slide into a new grid: each tile moves up one row and one pitch inside the
// container, then the container drops back to its place, so the two shifts cancel out on screen.
void NewGameView::ActionFinshcallback() {
  if (fallingCount >= 1) {
    // The rise settles only when every hop has landed.
    if (boardContainer)
      boardContainer->runAction(Sequence::create(
          {DelayTime::create(0.1f), CallFunc::create([this] { ActionFinshcallback(); }, "ActionFinshcallback")}));
    return;
  }
  // Works from the top down, so that each tile moves into a cell already emptied; UpMove checked
  // the top row before the rise began.
  for (int c = kColumns - 1; c >= 0; --c) {
    for (int r = kRows - 2; r >= 0; --r) {
      int from = cellIndex(c, r), to = cellIndex(c, r + 1);
      // The selection mark travels with its tile, so a marked group stays marked through the rise.
      isSelect[to] = isSelect[from];
      grid[to] = std::move(grid[from]);
      if (Sprite* tile = grid[to].get()) {
        Vec2 p = tile->position();
        tile->setPosition(static_cast<float>(static_cast<int>(p.x)), static_cast<float>(static_cast<int>(p.y)) + kPitch);
      }
      grid[from].reset();
      isSelect[from] = 0;
    }
  }
  for (int c = 0; c < kColumns; ++c) {
    isSelect[cellIndex(c, 0)] = 0;
    if (!risingRow[c]) continue;
    // Adding 5 marks the tile frozen and keeps its colour and box: 3 becomes 8, 12 becomes 17.
    int code = risingRow[c]->tag() + (frozen == 1 ? 5 : 0);
    director_.log().write("risen " + std::to_string(c) + ": " + std::to_string(code));
    putTile(c, 0, code, cellPosition(c, 0));
    risingRow[c]->removeFromParent(true);
    // Once these entries are empty, an UpMove that was held back can go ahead.
    risingRow[c].reset();
  }
  if (boardContainer) boardContainer->setPosition(kBoardInPlay);
  gameState = Playing;
}

}  // namespace pobbly
