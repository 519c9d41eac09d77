// Keeping the game in play when the application is ended from outside (the window closed, a
// signal to the process) or may be ended without a word (Android's activity has stopped), so
// that ending it never loses a game the player could have saved.
#pragma once

namespace pobbly {

class Director;

// What becomes of the game after it is saved.
enum class AfterSave {
  Ends,    // the process ends: the points and coins the tickers still owed are credited for good
  GoesOn,  // the player may come back to it: the owed counts go into the save only, and the
           // game in play goes on exactly as it would have without the save
};

// Saves the game of the running game scene exactly as the quit prompt's yes does with the save
// tick shown (the board, "CunDang" = 1, the points and coins the tickers still owed, one
// flush). Returns false, writing nothing, when no game is in play: another scene, a scene
// change under way, the countdown, a game that is over, or the guided first game (whose back
// button leaves without saving).
bool saveGameInPlay(Director& director, AfterSave after = AfterSave::Ends);

}  // namespace pobbly
