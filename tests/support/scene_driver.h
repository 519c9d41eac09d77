// Drives the whole game headless on a fresh world, the way a player's input reaches it: boot
// the application, tap at design points, press buttons, advance time, then read the node tree,
// the settings store, the recorded sounds and the host calls.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/ui/menu.h"
#include "game/app/surface_entry.h"
#include "game/play/new_game_view.h"
#include "game/guide/guide_steps.h"
#include "game/menu/main_activity.h"
#include "game/store/keys.h"
#include "tests/support/test_world.h"

namespace pobbly::test {

class SceneDriver {
 public:
  // A player who has finished the first-play guide, as most tests want (a fresh installation
  // starts the guide, which holds back most controls), with `settings` stored before launch
  // on top: they may set another guide step.
  explicit SceneDriver(std::function<void(SettingsStore&)> settings = {}) {
    world.settings->setInt(keys::kJiaocheng, guide::kComplete);
    if (settings) settings(*world.settings);
  }
  // A second installation that starts from the keys another one left (a restart keeps them).
  static void copyStore(const SettingsStore& from, SettingsStore& to) {
    for (const auto& [key, value] : from.values()) {
      if (auto* i = std::get_if<int32_t>(&value))
        to.setInt(key, *i);
      else if (auto* b = std::get_if<bool>(&value))
        to.setBool(key, *b);
      else
        to.setString(key, std::get<std::string>(value));
    }
  }
  // A fresh installation: nothing stored, the guide at its first step.
  struct FreshInstall {};
  explicit SceneDriver(FreshInstall) {}

  // Starts the application as the host's first surface creation does.
  void boot(int width = 480, int height = 854) {
    entry = std::make_unique<SurfaceEntry>(world.d());
    entry->surfaceCreated(width, height);
  }

  Director& director() { return world.d(); }
  MemorySettingsStore& settings() { return *world.settings; }
  RecordingAudio& audio() { return *world.audio; }
  RegistryHostBridge& host() { return *world.host; }
  FixedClock& clock() { return *world.clock; }

  // --- time ---
  void advance(double seconds) { frames(static_cast<int>(std::lround(seconds * 60.0))); }
  void frames(int n) { world.frames(n); }

  // --- input; each event is handled at the start of the next frame ---
  void fingerDown(Vec2 p, int id = 1) {
    world.d().touchDown(id, p);
    frames(1);
  }
  void fingerMove(Vec2 p, int id = 1) {
    world.d().touchMove(id, p);
    frames(1);
  }
  void fingerUp(Vec2 p, int id = 1) {
    world.d().touchUp(id, p);
    frames(1);
  }
  void cancelTouch(int id = 1) {
    world.d().touchCancel(id);
    frames(1);
  }
  void tap(Vec2 p) {
    fingerDown(p);
    fingerUp(p);
  }
  void backKey() {
    world.d().backKey();
    frames(1);
  }
  // Taps the visible, enabled menu item that shows the image; false when there is none.
  bool pressMenuItem(const std::string& imagePath) {
    Scene* s = world.director->currentScene();
    MenuItem* item = s ? findVisibleItemShowing(*s, imagePath) : nullptr;
    if (!item) return false;
    tap(worldCentreOf(*item));
    return true;
  }

  // --- game setup ---
  // Runs frames until the scene on screen (a transition finished) holds a layer of type T;
  // false when none comes within the frames.
  template <class T>
  bool waitFor(int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      if (!director().isTransitioning() && layer<T>()) return true;
      frames(1);
    }
    return !director().isTransitioning() && layer<T>();
  }
  // Boots, waits through the splash into the main menu and starts a game from it as a player
  // does: continue while a game is saved, otherwise new game. Returns after the first frame of
  // the game scene, whose countdown has run for that frame while its cross-fade in goes on
  // for 0.5 s (holding input). The recorded sounds start with the press (its clicks, then the
  // game scene's).
  void bootToGame() {
    // A step of the guided game set before the boot asks for a game at that step. The menu
    // and the game scene built at it would start the guide again (that game is left only by
    // its back button), so the step is set back once the game scene is built.
    const int32_t asked = stored(keys::kJiaocheng);
    boot();
    if (!waitFor<MainActivity>()) return;
    const bool restarted = stored(keys::kJiaocheng) != asked;
    bool saved = stored(keys::kCunDang) != 0;
    // At guide step 7 the menu refuses a new game (a player there reaches a game only by
    // continuing a saved one); tests of that step in a game get the step back as it starts.
    int32_t guide = stored(keys::kJiaocheng);
    bool refused = !saved && guide == 7;
    if (refused) settings().setInt(keys::kJiaocheng, guide::kComplete);
    audio().calls.clear();
    pressMenuItem(saved ? "button/continue-btn.png" : "button/new-btn.png");
    if (refused) settings().setInt(keys::kJiaocheng, guide);
    frames(1);
    if (restarted) {
      settings().setInt(keys::kJiaocheng, asked);
      settings().flush();
    }
  }
  // Boots into a game (an ordinary one unless the test set a guide step) and waits for the countdown and the
  // opening move to end: the game is in play.
  void startPlaying() {
    bootToGame();
    frames(197);  // with the scene's first frame, 3.3 s (198 frames) after it began
  }
  // Opens a new game scene the way the main menu does, with "Enter" = enter (100 a new game,
  // 200 continue the saved game); it takes over on the next frame and counts down as usual.
  void openGame(int32_t enter) {
    settings().setInt(keys::kEnter, enter);
    director().replaceScene(NewGameView::scene(director()));
  }
  // Replaces every tile of the board. Rows are given top row first, one character a cell:
  // '.' empty, '0'-'9' codes 0 to 9, 'a'-'j' codes 10 to 19. Rows not given stay empty.
  void setBoard(std::initializer_list<const char*> rowsTopFirst) {
    game()->loadBoard(game::boardFromRows({rowsTopFirst.begin(), rowsTopFirst.end()}));
  }
  // The tile codes of the board in the same text form, top row first, without empty top rows.
  std::vector<std::string> boardText() const {
    std::vector<std::string> rows = game::boardRows(game()->probe().codes);
    while (!rows.empty() && rows.front() == "........") rows.erase(rows.begin());
    return rows;
  }
  // Where the cell's centre is on screen while the board is in place.
  static Vec2 cell(int c, int r) { return {55.0f + 53 * c, 257.0f + 53 * r}; }
  // Plays a board of one tile '1' at (0, 0) into its first rise: returns on the frame the rising
  // row starts, half a second before it settles.
  void startFirstRise() {
    startPlaying();
    setBoard({"1......."});
    frames(240 - 30);
  }
  // Plays into a game that ends at the first rise with "Dangqian" = score: one tile stands in
  // the top row.
  void endGameAtFirstRise(int32_t score) {
    startPlaying();
    settings().setInt(keys::kDangqian, score);
    setBoard(
        {"3.......", "........", "........", "........", "........", "........", "........", "........", "........"});
    frames(240 - 30);
  }
  // Stops the row-rise timer, for tests of the board alone.
  void holdRows() { game()->unschedule("UpMove"); }

  // --- reading the scene ---
  Scene* scene() const { return world.director->runningScene(); }
  // The scene's one layer, when it is of type T.
  template <class T>
  T* layer() const {
    Scene* s = world.director->currentScene();
    if (!s) return nullptr;
    for (auto& c : s->children())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  NewGameView* game() const { return layer<NewGameView>(); }
  int32_t stored(const char* key, int32_t def = 0) const { return world.settings->getInt(key, def); }
  // The first node with the tag anywhere in the running scene, depth first.
  Node* findByTag(int tag) const {
    Scene* s = world.director->currentScene();
    return s ? findIn(*s, tag) : nullptr;
  }
  std::vector<std::string> effects() const { return world.audio->effects(); }

  TestWorld world;
  std::unique_ptr<SurfaceEntry> entry;

 private:
  static Node* findIn(Node& n, int tag) {
    for (auto& c : n.children()) {
      if (c->tag() == tag) return c.get();
      if (Node* f = findIn(*c, tag)) return f;
    }
    return nullptr;
  }
};

}  // namespace pobbly::test
