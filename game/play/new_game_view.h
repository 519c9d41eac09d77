// The game scene's layer. The game in play is one value, its PlayState, which the board's
// rules and the scene's handlers change and the sprites mirror; its behaviour is member
// functions split by subsystem over the files of game/play, the one folder that defines them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/ui/edit_box.h"
#include "game/scene_kit/basic_activity.h"
#include "game/play/game_probe.h"
#include "game/play/game_scene_constants.h"
#include "game/play/game_state.h"
#include "game/play/panel_host.h"
#include "game/play/result_panel.h"
#include "game/guide/guide_steps.h"
#include "game/proof/proof_recorder.h"
#include "game/play/name_entry_panel.h"
#include "game/rank/proof_poster.h"
#include "game/shop/prop_shop.h"
#include "game/play/quit_prompt_panel.h"

namespace pobbly {

namespace game {
class BoardRandom;
struct Fall;
struct Placement;
struct PopEffect;
}  // namespace game

class Sprite;
class SpriteBatch;
struct HttpResponse;

class NewGameView : public BasicActivity,
                    public EditBox::Delegate,
                    public PanelHost,
                    public ShopHost,
                    private PlayState {
 public:
  explicit NewGameView(Director& director);
  const char* className() const override { return "NewGameView"; }

  static std::shared_ptr<NewGameView> create(Director& director) { return createLayer<NewGameView>(director); }
  static std::shared_ptr<Scene> scene(Director& director) { return sceneWith<NewGameView>(director); }

  bool init() override;
  void onEnter() override;
  void onExit() override;

  // --- the gate of play ---
  // Every change of gameState goes through here.
  void setGameState(GameState state) override { gameState = state; }
  // Whether play is open to a control: the board is in play or in super mode (not counting
  // down, behind the quit prompt or the shop, or over).
  bool isOpenForPlay() const {
    return gameState != Starting && gameState != QuitPrompt && gameState != Over && gameState != ShopOpen;
  }
  // The one question every control of play asks: is play open, and does the first-play guide
  // let this control act at its step?
  bool isOpenFor(guide::Control control) const;
  // The stored step of the first-play guide.
  int32_t guideStep() const;

  // --- the screen's buttons and keys ---
  void MusicCallback();
  void EffectsCallback();
  void BackButtonCallback();
  void BombCallback();
  void AirBombCall();
  void IceCallback();
  void ShangChengCallback();
  void GuanBiSHangChengCallcback();
  void onBackKey() override { BackButtonCallback(); }
  // What the keyboard's highlight can stand on (keyboard_stops.cpp): the open panel's buttons,
  // or in play the board's cells and the control panel's buttons, with 1, 2 and 3 for the props.
  bool addFocusStops(FocusStops& out) override;
  // The name box's return key confirms the name, as its OK button does.
  void editBoxReturn(EditBox*) override { UpRank(); }
  bool onTouchBegan(const Touch& touch) override;
  void onTouchMoved(const Touch& touch) override;
  void onTouchEnded(const Touch& touch) override;
  void onTouchCancelled(const Touch& touch) override;

  // --- what the scene's timers, panels and the end of a game call; tests call them at once ---
  // The next row rises (the rise timer's step).
  void UpMove();
  // The prop counts shown again from the store, and the allowance checked.
  void UpDaoJvCount();
  void UPdaoJVshiyong();
  void SaveData();
  void YesCallback();
  void NoCallback();
  void isCundangCallback();
  void gameOver();
  void PlayAgainCallback();
  void BackMain();
  void SendToFriendS();
  void SendToQuan();
  // The host's note about the share just made, over the game for kShareNoteSeconds.
  void showShareNote();
  // The name entry opens over the result panel; its OK button sends the name.
  void InPutGameName();
  void UpRank();
  // The application is being ended from outside, or may be: a game in play is kept as the yes
  // button keeps it with the tick, and flushed. With gameGoesOn (the application may come
  // back to it), the points and coins the tickers still owe are credited to the save only:
  // the game in play keeps owing them and its tickers go on as before. False when no game is
  // in play (nothing is written).
  bool SaveOnClose(bool gameGoesOn);

  // --- what the panels over the game ask of it (PanelHost) ---
  BasicActivity& layer() override { return *this; }
  void pausePlay() override;
  void resumePlay() override;
  // The coin balance in the control panel, from the store.
  void refreshCounts() override;
  // Credits the points and coins the tickers still owe ("Dangqian", "Jinb"), unflushed.
  void creditPendingCounts() override;
  // The saved board and "CunDang" = 1, unflushed: what the yes button keeps with the tick.
  void keepGameForLater() override;
  // The quit prompt's yes button leaves for the main menu (the scene flow's row).
  void leaveGame() override;

  // --- what the shop asks of it (ShopHost) ---
  bool shopMayOpen() override { return isOpenFor(guide::Control::GameShop); }
  void shopOpened() override;
  void shopClosed() override;

  // --- read only: the state as the dump, the bot and tests see it ---
  GameProbe probe() const;
  // The parts of the probe that a look each frame needs, without copying the rest: the
  // counters of play, where one cell's tile is on the screen (nothing for an empty cell or
  // while the board is not built) and the tile codes.
  const PlayCounters& counters() const { return *this; }
  std::optional<Vec2> tileOnScreen(int cell) const;
  const game::Codes& codes() const { return PlayState::codes; }
  // The game in play as a value: the truth the sprites mirror.
  const PlayState& state() const { return *this; }
  // The proof of this scene's game, from the game over on (tests, the bot's runs, the checker).
  const std::optional<GameProof>& finishedProof() const { return finishedProof_; }
  // The scene plays a proof again: its own proof keeps only the end (its frame and final score).
  void recordOnlyTheEnd() { proof_.keepOnlyTheEnd(); }
  // The sprites on screen: a cell's tile, the waiting row's and the rising row's tiles (null
  // where there is none), the board container and the name field (null while not built).
  const Sprite* tileAt(int c, int r) const { return grid[game::cellIndex(c, r)].get(); }
  const Sprite* waitingTile(int c) const { return waitingTiles[c].get(); }
  const Sprite* risingTile(int c) const { return risingRow[c].get(); }
  const SpriteBatch* board() const { return boardContainer; }
  const EditBox* nameField() const { return nameBox; }
  Node* controlPanel() const { return getChildByTag(game::kTagControlPanel); }

  // --- setting up a position, for tests and tools that start from one ---
  // Every tile of the board replaced by a new tile of the codes' cell; empty codes leave the
  // cell empty. Nothing else of the game changes.
  void loadBoard(const game::Codes& codes);
  // Counters of play as earlier play would have left them; only those given change.
  struct Counts {
    std::optional<int32_t> groupSize{};
    std::optional<int32_t> riseCount{};
    std::optional<int32_t> finalScore{};
    std::optional<int32_t> superProgress{};
    std::optional<int32_t> pendingScore{};
    std::optional<int32_t> pendingCoins{};
    std::optional<bool> nameEntryOpen{};
  };
  void setCounts(const Counts& counts);

 private:
  // --- board model and generation ---
  void addImageCache();
  void StartGame();
  void ChageStatus();
  void ResetIsSelect();

  // --- screen and countdown ---
  void InitView();
  // The countdown (kCountdown): each picture goes when it has faded and the next follows; the
  // last one's end starts play.
  void OpeningAnimation();

  // --- selection ---
  void NextStep(const Touch& touch);
  int FindSelectSame(int column, int row);
  void Dese(Sprite* sprite);
  // Puts every marked tile back upright, in a new sprite of its code.
  void setBackMarked();
  // Gives up a board touch in progress: its tiles are set back and its end will do nothing.
  // The end of the game, the quit prompt, the bomb button and the air strike call it before
  // they act, so a finger held across them can neither pop, nor blast, nor leave tiles
  // wobbling. (The freeze keeps the marks: a group held across it pops, frozen, on release.)
  void abandonTouch();

  // --- bomb ---
  void BoomCallback(int column, int row);
  // The bomb goes off as the touch that marked its block ends.
  void bombBlast(const Touch& touch);

  // --- ice, and what the three props share ---
  void JieDongcCallback();
  // Bomb mode off: the flag and the armed highlight in the control panel.
  void disarmBomb();
  // One paid prop use: "daojv" less 1, flushed, and the allowance checked on the next frame.
  void spendPropUse();
  // No prop of the kind left: the shop's close operation, then its open operation.
  void openShopForMoreProps();
  // Every tile still in its falling hop lands at once in its cell, in a new upright sprite, and
  // its hop counts as finished; for props that replace or remove sprites of the board.
  void landFallingTiles();
  // Freeze (+5) or thaw (-5): every tile not yet in that state gets a new sprite of its code
  // moved by the offset.
  void shiftEveryTile(int offset);

  // --- saved game ---
  void LoadData();

  // --- elimination and gravity ---
  void EliminateExpression(const Touch& touch);
  void Lizixiaoguo(Vec2 point, int kind);
  // The removal steps of a pop: burst, then remove a plain tile or unbox a boxed one.
  void removeMarkedTiles();
  bool FallEliminate1();
  void XIajiangCallback();

  // --- score, praise and super mode ---
  void scorePop(int n, const Touch& touch);
  void ScoreUp(int value, int x, int y, int steps);
  void ScoreUpCallback(Node* label);
  void UpdateScore();
  void UpJinB();
  void SuperMoshi();
  void SuperTuUp(Node* sprite);
  void SuperTuClean();

  // --- rising rows and game over ---
  // The row-rise timer: scheduled to fire UpMove after the seconds (a running one only gets the
  // new interval), and unscheduled.
  void startRiseTimer(float seconds);
  void stopRiseTimer();
  void addUpExpression();
  int GetKuang();
  void ActionFinshcallback();

  // --- score upload and name entry ---
  // At the end of a game, once the final score is stored: a new best is kept, the first one of
  // a player without a name opens the name entry, and the best score is uploaded.
  void rankAtGameEnd(int32_t final);
  // After the game's upload: its proof is kept for the rank server, which plays it again; the
  // kept proofs are posted when the upload is answered.
  void keepProof(int32_t final);
  void askForTicket();
  void RankCallback();
  void HttpJsonRank();
  void HttpCallback(const HttpResponse& response);

  // --- cells of the board ---
  // The cell's tile, to change it in place; null for an empty cell.
  Sprite* tileSprite(int c, int r) const { return grid[game::cellIndex(c, r)].get(); }
  // Puts a new tile of the code into the cell at a position inside the board container.
  void putTile(int c, int r, int code, Vec2 position);
  // Removes the cell's sprite from the board container with cleanup; the cell becomes empty.
  void clearCell(int c, int r);
  // A new tile sprite of the code: its frame, its tag, scale 0.9.
  std::shared_ptr<Sprite> makeTile(int code);
  // Replaces the cell's sprite by a new one of the code at the old position cut to whole points.
  void replaceTile(int c, int r, int code);
  // The codes of the waiting row, for the board's rules.
  const game::Row& waitingRowCodes() const { return PlayState::waitingRow; }

  // --- the board's rules shown in sprites (board_binding.cpp) ---
  // The director's generator and clock, as the rules draw from them.
  std::unique_ptr<game::BoardRandom> boardRandom();
  // Lays new tiles in their cells, in the order given.
  void layTiles(const std::vector<game::Placement>& tiles);
  // A popped cell: its sprite goes, or a boxed tile's sprite becomes the tile inside.
  void showPopEffect(const game::PopEffect& effect);
  // A tile's fall: the grid takes it into its new cell at once and its sprite hops there.
  void showFall(const game::Fall& fall);
  // The board container's children are gone: every cell and the rising row forget their tiles.
  void forgetBoardTiles();
  // The waiting row's sprites go and its codes are empty.
  void clearWaitingRow();
  // The waiting row's sprites slide in from the right.
  void showWaitingRow(const game::Row& row);
  // A copy of the waiting row starts rising into the board from below it.
  void startRisingRow();
  // The finished rise: every tile and mark one row up, the rising row settled in row 0.
  void showRiseShift();
  // Replaces the number label with the tag in the parent by one of the value, keeping its place.
  void refreshNumber(Node* parent, int tag, int value, Vec2 position, float scale, int z);
  std::shared_ptr<Node> makeNumber(int value, float scale);

  void showCountdownStep(size_t step);
  void countdownStepEnded(Node* picture, size_t step);
  // The praise picture flies up from beside the touch and fades; it goes at its end.
  void showPraise(const char* image, const Touch& touch);
  void buildControls(Node* panel);
  void preloadPictures();
  void preloadBursts();
  void startSuperMode();

  // --- state, shared by the scene's subsystems ---
  // The game's state is the PlayState base: the codes, the marks (same index as the grid), the
  // waiting row's codes and the counters. The sprites below mirror it; only the board's
  // binding (board_binding.cpp) writes the codes, together with the sprites.
  using Cell = std::shared_ptr<Sprite>;
  std::array<Cell, game::kCells> grid{};  // column * 9 + row; empty when null
  std::array<std::shared_ptr<Sprite>, game::kColumns> waitingTiles{};
  std::array<std::shared_ptr<Sprite>, game::kColumns> risingRow{};
  SpriteBatch* boardContainer = nullptr;   // child of this layer
  SpriteBatch* waitingRowBatch = nullptr;  // child of this layer
  EditBox* nameBox = nullptr;  // the name field while the name entry is open; a child of this layer

  // First of the panels: it takes the settings before anything of the scene reads them.
  ProofRecorder proof_{director_};
  std::optional<GameProof> finishedProof_;
  QuitPromptPanel quitPrompt_;
  ResultPanel resultPanel_;
  NameEntryPanel nameEntry_;
  PropShop shop_{*this, kGameSceneShop};
  ProofPoster proofPoster_{*this};
};

}  // namespace pobbly
