// The waiting row below the board, the row-rise timer and the shift of a finished rise.
#include <algorithm>
#include <string>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/services/audio.h"
#include "engine/services/log.h"
#include "game/play/new_game_view.h"
#include "game/rules/generation.h"
#include "game/rules/rise.h"

namespace pobbly {

using namespace game;

// The row-rise timer, by its one key. Starting a running timer only changes its interval.
void NewGameView::startRiseTimer(float seconds) { schedule("UpMove", seconds, [this] { UpMove(); }); }
void NewGameView::stopRiseTimer() { unschedule("UpMove"); }

int NewGameView::GetKuang() { return boxColumn(*boardRandom()); }

void NewGameView::addUpExpression() {
  if (!waitingRowBatch) return;
  clearWaitingRow();
  Row row = waitingRowFor(*boardRandom(), riseCount, seedAccumulator);
  for (int i = 0; i < kColumns; ++i)
    director_.log().write("waiting row " + std::to_string(i) + ": " + std::to_string(row[i]));
  showWaitingRow(row);
}

void NewGameView::UpMove() {
  // A firing that comes while the last rise is still settling (the thaw can cause it) waits for
  // that rise: a second rise on top of it would orphan the first rising row.
  if (std::any_of(risingRow.begin(), risingRow.end(), [](const auto& t) { return t != nullptr; })) {
    startRiseTimer(0);
    return;
  }
  stopRiseTimer();
  // A tile in the top row ends the game: the fail sound plays once for each such column.
  if (int full = fullColumns(codes()); full > 0) {
    for (int i = 0; i < full; ++i) playSoundEffect("music/fail.mp3");
    gameOver();
    return;
  }
  if (boardContainer)
    boardContainer->runAction(
        Sequence::create({MoveBy::create(0.5f, {0, kPitch}),
                          CallFunc::create([this] { ActionFinshcallback(); }, "ActionFinshcallback")}));
  setGameState(Playing);
  startRisingRow();
  addUpExpression();
  startRiseTimer(riseIntervalFor(riseCount));
  ++riseCount;
}

void NewGameView::ActionFinshcallback() {
  if (fallingCount >= 1) {
    // The rise settles only when every hop has landed.
    if (boardContainer)
      boardContainer->runAction(Sequence::create(
          {DelayTime::create(0.1f), CallFunc::create([this] { ActionFinshcallback(); }, "ActionFinshcallback")}));
    return;
  }
  showRiseShift();
  if (boardContainer) boardContainer->setPosition(kBoardInPlay);
  setGameState(Playing);
}

}  // namespace pobbly
