// The splash, every change of scene, and the main menu: its screen, new game, continue and the
// overwrite prompt, the bird, the menuActive gate, the settings panel with its switches, and
// the exit box, help and about.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "engine/core/transition.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu_item.h"
#include "engine/ui/scroll_view.h"
#include "game/app/logo.h"
#include "game/app/scene_flow.h"
#include "game/menu/menu_constants.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;

// The outer arrays are the 8 columns and the inner ones the 9 cells of a column, bottom cell
// first. A stored n is the tile that boardText() shows as n - 1, and 0 is an empty cell: 1 and 2
// in column 0 read "0" with "1" above it, and 13 in column 7 reads "c". The overwrite prompt's
// test relies on this mapping.
constexpr const char* kSavedBoard =
    "[[1,2,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],"
    "[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,0,0],[13,0,0,0,0,0,0,0,0]]";

// A store with a saved game and the guide complete.
void savedGame(SettingsStore& s) {
  // Only the value 1 makes new game ask before overwriting; the other values tried below, 0 and 2,
  // start a game at once.
  s.setInt(keys::kCunDang, 1);
  s.setString(keys::kArchive, kSavedBoard);
  // Not zero, so that a test can tell a score that was kept from one that a new game reset to 0.
  s.setInt(keys::kDangqian, 4000);
  s.setInt(keys::kJiaocheng, 20);
}

// Boots and waits for the main menu; returns it.
MainActivity* toMenu(SceneDriver& g) {
  g.boot();
  // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
  // value. A caller that would dereference the result after a failed wait has to check it for null
  // first.
  EXPECT_TRUE(g.waitFor<MainActivity>());
  return g.layer<MainActivity>();
}

// Ends a game by a tile in the top row at the next rise and waits for the result panel.
void toResultPanel(SceneDriver& g) {
  g.startPlaying();
  // Rows are written top first, so the single tile is in column 0 of the top row.
  g.setBoard(
      {"3.......", "........", "........", "........", "........", "........", "........", "........", "........"});
  g.advance(4.5);
  // A fatal failure here returns from this helper only; the calling test carries on and then fails
  // at its own next press.
  ASSERT_EQ(g.game()->probe().gameState, Over);
}

// Looks among the scene's direct children for the first BasicActivity and gives its class name. A
// null scene and a scene without such a layer both give "", the value classOf() returns for None,
// so the two can be compared without a special case.
const char* layerClassOf(Scene* scene) {
  if (!scene) return "";
  for (auto& c : scene->children())
    if (dynamic_cast<BasicActivity*>(c.get())) return c->className();
  return "";
}

// There is no default label, so a compiler that warns about switches can point out a new kind that
// has no name here. None ends in "", which matches no transition's class name.
const char* transitionClass(TransitionKind k) {
  switch (k) {
    case TransitionKind::CrossFade:
      return "CrossFadeTransition";
    case TransitionKind::SlideInRight:
      return "SlideInRightTransition";
    case TransitionKind::TurnOffTiles:
      return "TurnOffTilesTransition";
    case TransitionKind::None:
      break;
  }
  return "";
}

// Pairs with layerClassOf(): a new scene kind needs its layer's class name here, or each
// comparison for its rows is made against "".
const char* classOf(SceneKind k) {
  switch (k) {
    case SceneKind::Splash:
      return "Logo";
    case SceneKind::MainMenu:
      return "MainActivity";
    case SceneKind::Game:
      return "NewGameView";
    case SceneKind::None:
      break;
  }
  return "";
}

// Counts direct children only, by exact path, and returns one total for the whole list. Three
// paths with a result of 3 therefore means three matching children, not a separate check of each
// path.
int countShowing(Node& n, std::initializer_list<const char*> images) {
  int count = 0;
  for (auto& c : n.children())
    if (std::find(images.begin(), images.end(), c->shows()) != images.end()) ++count;
  return count;
}

// Driven by kSceneFlow: for each row every trigger of the same kind is pulled in a driver of its
// own, and then the scenes, the transition's class and length, and the moment the old scene dies
// are checked against the row.
TEST(SceneFlow, EveryRowOfTheTableChangesToItsSceneThroughItsTransition) {
  // How each row's trigger is pulled, starting from the row's own scene.
  struct Trigger {
    SceneChange trigger;
    // Fills the settings before the driver starts; {} means the case needs no prepared store.
    std::function<void(SettingsStore&)> store;
    // Must stop right after the change is asked for and run no further frame, since the loop below
    // still expects to find the old scene running.
    std::function<void(SceneDriver&)> pull;
  };
  auto press = [](const char* image) {
    // The image pointer is copied into the returned function, which is fine for string literals. A
    // failed press ends only this inner function, so the steps after it in a trigger still run.
    return [image](SceneDriver& g) { ASSERT_TRUE(g.pressMenuItem(image)) << image; };
  };
  // A kind may be listed more than once: new game and continue can each be reached from their own
  // button and from the overwrite prompt. The entries hold press by reference, so both must stay
  // in the same scope.
  const Trigger triggers[] = {
      {SceneChange::Launch, {}, [](SceneDriver& g) { g.boot(); }},
      {SceneChange::SplashEnded,
       {},
       [](SceneDriver& g) {
         g.boot();
         g.frames(120);  // the logo's 2 s
       }},
      {SceneChange::MenuNewGame,
       {},
       [&](SceneDriver& g) {
         toMenu(g);
         press("button/new-btn.png")(g);
       }},
      {SceneChange::MenuNewGame, savedGame,  // the overwrite prompt's yes button
       [&](SceneDriver& g) {
         toMenu(g);
         press("button/new-btn.png")(g);
         press("button/yyy1.png")(g);
       }},
      {SceneChange::MenuContinue, savedGame,
       [&](SceneDriver& g) {
         toMenu(g);
         press("button/continue-btn.png")(g);
       }},
      {SceneChange::MenuContinue, savedGame,  // the overwrite prompt's no button
       [&](SceneDriver& g) {
         toMenu(g);
         press("button/new-btn.png")(g);
         press("button/eee1.png")(g);
       }},
      {SceneChange::MenuLeave,
       {},
       [&](SceneDriver& g) {
         toMenu(g);
         g.backKey();
         // The exit box takes 0.3 s to slide to its place, and its button is pressed there.
         g.advance(0.3);
         press("button/yihui.png")(g);
       }},
      {SceneChange::GuidedBack, [](SettingsStore& s) { s.setInt(keys::kJiaocheng, 6); },
       [&](SceneDriver& g) {
         // At guide step 6 the back button leaves the game directly; in the next case, without
         // that step stored, the same button opens a prompt that needs a yes.
         g.startPlaying();
         press("button/back.png")(g);
       }},
      {SceneChange::QuitPromptYes,
       {},
       [&](SceneDriver& g) {
         g.startPlaying();
         press("button/back.png")(g);
         g.advance(0.3);
         press("button/Yes.png")(g);
       }},
      {SceneChange::PlayAgain,
       {},
       [&](SceneDriver& g) {
         toResultPanel(g);
         press("button/playAgain.png")(g);
       }},
      {SceneChange::ResultBackToMenu,
       {},
       [&](SceneDriver& g) {
         toResultPanel(g);
         press("button/backMain.png")(g);
       }},
  };
  for (const SceneFlowRow& row : kSceneFlow) {
    int pulled = 0;
    for (const Trigger& t : triggers) {
      if (t.trigger != row.trigger) continue;
      ++pulled;
      SceneDriver g(t.store);
      SCOPED_TRACE(static_cast<int>(row.trigger));
      // Weak on purpose: a shared pointer would keep the old scene alive, and the check that it is
      // destroyed could never pass.
      std::weak_ptr<Node> old;
      if (row.trigger != SceneChange::Launch) {
        t.pull(g);  // all but its last step could be looked at here; the old scene is still on
      } else {
        t.pull(g);
        // Launch has no scene to leave, so the first scene is there at once and no transition
        // runs.
        EXPECT_STREQ(layerClassOf(g.director().runningScene()), classOf(row.to));
        EXPECT_FALSE(g.director().isTransitioning());
        continue;
      }
      if (row.to == SceneKind::None) {
        // The application ends: no scene is left and the store is flushed and closed.
        EXPECT_TRUE(g.director().hasEnded());
        EXPECT_EQ(g.director().runningScene(), nullptr);
        EXPECT_TRUE(g.settings().dirtyKeys().empty());
        continue;
      }
      Scene* before = g.director().runningScene();
      ASSERT_NE(before, nullptr);
      EXPECT_STREQ(layerClassOf(before), classOf(row.from));
      // Taken before the next frame, while the old scene can still be reached as the running one.
      old = before->self();
      g.frames(1);  // the change takes effect at the start of the next frame
      // While a change is under way the running scene is the transition itself, and the new scene
      // is reached through incoming().
      auto* transition = dynamic_cast<Transition*>(g.director().runningScene());
      ASSERT_NE(transition, nullptr);
      EXPECT_STREQ(transition->className(), transitionClass(row.transition));
      EXPECT_EQ(transition->durationFrames(), framesFor(row.seconds));
      EXPECT_STREQ(layerClassOf(transition->incoming()), classOf(row.to));
      // One frame of the transition has already run. With a length of 30, these 28 bring it to
      // frame 29, the last in which the old scene must live, and the single frame below is the
      // 30th. The length is read before the frames run, and the pointer isn't used after the
      // transition has ended.
      g.frames(transition->durationFrames() - 2);
      EXPECT_FALSE(old.expired()) << "the old scene runs until the transition ends";
      g.frames(1);
      EXPECT_TRUE(old.expired()) << "and is destroyed when it ends";
      EXPECT_FALSE(g.director().isTransitioning());
      EXPECT_STREQ(layerClassOf(g.director().runningScene()), classOf(row.to));
    }
    // Without this a row added to the table with no trigger above would be skipped silently and
    // the test would still pass.
    EXPECT_GT(pulled, 0) << "row " << static_cast<int>(row.trigger) << " is walked";
  }
}

TEST(Splash, TapsAndTheBackKeyDoNothingAndTheMenuComesAfterTwoSeconds) {
  SceneDriver g;
  g.boot();
  Logo* logo = g.layer<Logo>();
  ASSERT_NE(logo, nullptr);
  ASSERT_FALSE(logo->children().empty());
  EXPECT_EQ(logo->children()[0]->shows(), "UI/Logo.png");
  EXPECT_EQ(logo->children()[0]->position(), Vec2(240, 427));
  g.tap({240, 427});
  g.backKey();
  // The calls above have used up 3 frames, so this stops at frame 120, the last without a
  // transition. Frame 121 starts the cross-fade, 28 more lead to 149, and the last one ends it in
  // frame 150, which makes 30 frames or 0.5 s.
  g.frames(120 - 3);  // the 2 s end in frame 120; the cross-fade starts with the next
  EXPECT_FALSE(g.director().isTransitioning());
  EXPECT_EQ(g.layer<Logo>(), logo);
  g.frames(1);
  EXPECT_TRUE(g.director().isTransitioning());
  g.frames(28);
  EXPECT_TRUE(g.director().isTransitioning());
  g.frames(1);  // 0.5 s later, in frame 150
  EXPECT_FALSE(g.director().isTransitioning());
  EXPECT_NE(g.layer<MainActivity>(), nullptr);
}

TEST(MainMenu, AFreshInstallationShowsItsPanelButtonsAndMusic) {
  SceneDriver g;
  MainActivity* m = toMenu(g);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->isMenuActive(), 1);
  Node* panel = m->getChildByTag(menu::kTagPlayerPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->position(), menu::kPlayerPanelAt);
  Node* coins = panel->getChildByTag(menu::kTagCoinBalance);
  ASSERT_NE(coins, nullptr);
  EXPECT_EQ(coins->shows(), "500");
  EXPECT_FLOAT_EQ(coins->scale(), 0.75f);
  EXPECT_EQ(countShowing(*panel, {"name"}), 1);
  RecordingAudio::Call music{"playBackgroundMusic", "music/bg.mp3", true};
  // Searches the whole log, since the call's place among the other audio calls is not part of the
  // rule.
  EXPECT_NE(std::find(g.audio().calls.begin(), g.audio().calls.end(), music), g.audio().calls.end());
  Scene& s = *g.director().currentScene();
  for (const char* b : {"button/new-btn.png", "button/shezhi.png", "UI/rank.png", "UI/market.png"})
    EXPECT_NE(findVisibleItemShowing(s, b), nullptr) << b;
  // No saved game: continue shows its disabled picture and takes no touch.
  MenuItem* resume = findItemShowing(s, "button/buneng.png");
  ASSERT_NE(resume, nullptr);
  EXPECT_FALSE(resume->isEnabled());
  EXPECT_EQ(worldCentreOf(*resume), menu::kContinueAt);
  // Touches the screen at the button's place instead of calling its callback, so the disabled
  // state itself is tested. Two frames are enough for a change to show, because a change takes
  // effect at the start of the next frame.
  g.tap(menu::kContinueAt);
  g.frames(2);
  EXPECT_FALSE(g.director().isTransitioning());
  EXPECT_EQ(g.layer<MainActivity>(), m);
}

TEST(MainMenu, NewGameWithoutASavedGameStartsOneAtOnce) {
  for (int32_t saved : {0, 2}) {  // any value but 1 asks nothing
    SceneDriver g([&](SettingsStore& s) {
      s.setInt(keys::kCunDang, saved);
      // A leftover score without a saved game, so that the reset to 0 is visible.
      s.setInt(keys::kDangqian, 700);
    });
    toMenu(g);
    if (saved == 2) {
      // The two buttons judge the same key differently: at 2 continue is enabled, yet new game
      // still doesn't ask.
      EXPECT_NE(findVisibleItemShowing(*g.director().currentScene(), "button/continue-btn.png"), nullptr);
    }
    // Drops the sounds of booting and of the menu, so the exact list below holds only what the
    // press caused.
    g.audio().calls.clear();
    ASSERT_TRUE(g.pressMenuItem("button/new-btn.png"));
    // The two clicks, then the game scene's countdown, built at once.
    EXPECT_EQ(g.effects(), (std::vector<std::string>{"music/click.mp3", "music/click.avi", "music/321.mp3"}));
    EXPECT_EQ(g.stored(keys::kEnter), keys::kEnterNewGame) << saved;
    // The second argument is what comes back when the key is missing. With 9 there, a result of 0
    // proves that a zero was really stored.
    EXPECT_EQ(g.stored(keys::kDangqian, 9), 0) << saved;
    EXPECT_TRUE(g.settings().dirtyKeys().empty());
    // No frame has run since the press, so the menu is still the current scene although the new
    // game is already built.
    EXPECT_EQ(g.findByTag(menu::kTagPlayerPanel) ? 1 : 0, 1);
    EXPECT_EQ(countShowing(*g.layer<MainActivity>(), {"UI/tishikuang.png"}), 0) << "no prompt";
    g.frames(1);
    EXPECT_TRUE(g.director().isTransitioning());
  }
}

TEST(MainMenu, TheOverwritePromptsButtonsStoreTheirKeysAndStartTheGame) {
  struct Case {
    const char* button;
    int32_t enter;
    int32_t score;  // "Dangqian" afterwards
  };
  for (Case c :
       {Case{"button/yyy1.png", keys::kEnterNewGame, 0}, Case{"button/eee1.png", keys::kEnterContinue, 4000}}) {
    SceneDriver g(savedGame);
    MainActivity* m = toMenu(g);
    ASSERT_TRUE(g.pressMenuItem("button/new-btn.png"));
    EXPECT_EQ(m->isMenuActive(), 0);
    EXPECT_EQ(countShowing(*m, {"UI/tishikuang.png"}), 1);
    EXPECT_EQ(g.stored(keys::kEnter, -1), -1) << "nothing stored before an answer";
    // While it is shown, new game and continue do nothing.
    ASSERT_TRUE(g.pressMenuItem("button/continue-btn.png"));
    // The press itself succeeds, because the buttons stay enabled; it is the callback that returns
    // early while menuActive is 0.
    ASSERT_TRUE(g.pressMenuItem("button/new-btn.png"));
    EXPECT_EQ(countShowing(*m, {"UI/tishikuang.png"}), 1);
    EXPECT_FALSE(g.director().isTransitioning());
    EXPECT_EQ(g.stored(keys::kEnter, -1), -1);

    g.audio().calls.clear();
    ASSERT_TRUE(g.pressMenuItem(c.button));
    EXPECT_EQ(g.effects().front(), "music/click.mp3");
    EXPECT_EQ(g.stored(keys::kEnter), c.enter) << c.button;
    EXPECT_EQ(g.stored(keys::kDangqian), c.score) << c.button;
    EXPECT_TRUE(g.settings().dirtyKeys().empty()) << c.button << " flushes";
    // Lets the change of scene finish and the game get under way before its board is read.
    g.advance(0.5 + 3.3);
    ASSERT_NE(g.game(), nullptr);
    if (c.enter == keys::kEnterContinue)
      EXPECT_EQ(g.boardText(), (std::vector<std::string>{"1.......", "0......c"})) << "the saved board";
    else
      EXPECT_EQ(g.boardText().size(), 3u) << "a new board";
  }
}

TEST(MainMenu, ContinueStoresTwoHundredAndKeepsTheScore) {
  SceneDriver g(savedGame);
  MainActivity* m = toMenu(g);
  ASSERT_TRUE(g.pressMenuItem("button/continue-btn.png"));
  // Checked before any frame runs, so both the writes and the flush have to happen inside the
  // callback.
  EXPECT_EQ(g.stored(keys::kEnter), keys::kEnterContinue);
  EXPECT_EQ(g.stored(keys::kDangqian), 4000);
  EXPECT_TRUE(g.settings().dirtyKeys().empty());
  EXPECT_EQ(m->isMenuActive(), 1) << "continue leaves the flag alone";
}

TEST(MainMenu, GuideStepsZeroAndSevenShowTheirPicturesAndGateNewGame) {
  // A menu built again after the step is stored shows that step.
  auto menuAtStep = [](SceneDriver& g, int32_t step) {
    toMenu(g);
    g.settings().setInt(keys::kJiaocheng, step);
    // Builds a second menu, since the guide's pictures are chosen when the scene is built. The
    // scene is swapped without a transition, so one frame is enough, and the menu that toMenu()
    // found must not be used afterwards.
    g.director().replaceScene(MainActivity::scene(g.director()));
    g.frames(1);
    return g.layer<MainActivity>();
  };
  {
    SceneDriver g;
    MainActivity* m = menuAtStep(g, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(countShowing(*m, {"UI/yingying1.png", "UI/dianjinewgame.png", "button/new-btn.png"}), 3);
    EXPECT_EQ(countShowing(*m, {"rightdown/1.png"}), 1);
    EXPECT_EQ(m->getChildByTag(menu::kTagGuidePointer), nullptr) << "step 0's pictures have no tags";
    // The settings, rank and shop buttons do nothing before their steps; new game goes on
    // through the pictures, which take no touches, and records step 1.
    m->ShezhiCallback();
    EXPECT_EQ(m->getChildByTag(menu::kTagSettingsPanel), nullptr);
    size_t logged = g.world.log->lines.size();
    m->RankCallback();
    m->ShangchengCallback();
    // Neither callback may write to the log at this step; comparing the line count covers any
    // message, whatever its text.
    EXPECT_EQ(g.world.log->lines.size(), logged);
    EXPECT_EQ(m->getChildByTag(menu::kTagShopPanel), nullptr) << "no shop before the guide's end";
    ASSERT_TRUE(g.pressMenuItem("button/new-btn.png"));
    EXPECT_EQ(g.stored(keys::kJiaocheng), 1);
    EXPECT_TRUE(g.settings().dirtyKeys().empty());
    g.frames(1);
    EXPECT_TRUE(g.director().isTransitioning());
  }
  {
    SceneDriver g;
    MainActivity* m = menuAtStep(g, 7);
    ASSERT_NE(m, nullptr);
    struct Tagged {
      int tag;
      const char* shows;
      Vec2 at;
      int z;
    };
    for (Tagged t : {Tagged{menu::kTagGuideShade, "UI/yingying1.png", {240, 427}, 10000},
                     Tagged{menu::kTagGuideHint, "UI/shezhiwenzi.png", {220, 250}, 10000},
                     Tagged{menu::kTagGuidePointer, "rightdown/1.png", {320, 150}, 10001},
                     Tagged{menu::kTagGuideSettingsPicture, "button/shezhi1.png", {422, 61}, 10001}}) {
      Node* n = m->getChildByTag(t.tag);
      ASSERT_NE(n, nullptr) << t.tag;
      // Compares only the beginning, as long as the expected path, so anything that follows it in
      // the node's text is accepted.
      EXPECT_EQ(n->shows().substr(0, std::string(t.shows).size()), t.shows) << t.tag;
      EXPECT_EQ(n->position(), t.at) << t.tag;
      EXPECT_EQ(n->zOrder(), t.z) << t.tag;
    }
    g.audio().calls.clear();
    m->newGameCallback();
    EXPECT_TRUE(g.effects().empty()) << "not even the click";
    EXPECT_EQ(m->isMenuActive(), 1);
    // The settings button completes the guide and takes the pictures away.
    ASSERT_TRUE(g.pressMenuItem("button/shezhi.png"));
    for (int tag : {109, 110, 111, 112}) EXPECT_EQ(m->getChildByTag(tag), nullptr) << tag;
    EXPECT_EQ(g.stored(keys::kJiaocheng), guide::kComplete);
    EXPECT_FALSE(g.settings().dirtyKeys().count(keys::kJiaocheng)) << "flushed at once: a crash keeps it complete";
  }
}

TEST(MainMenu, NeverMoreThanOneBirdOverAMinute) {
  SceneDriver g;
  MainActivity* m = toMenu(g);
  int most = 0, launched = 0, before = 0;
  // 60 frames a second for 60 seconds. Every frame is looked at, so an overlap of even a single
  // frame would show in most.
  for (int f = 0; f < 60 * 60; ++f) {
    g.frames(1);
    int birds = countShowing(*m, {"a/1.png", "a/2.png"});
    most = std::max(most, birds);
    // A launch is seen as a rise in the count, which works because a bird is gone before the next
    // one starts: a flight lasts 150 frames, or 2.5 s, and the launches are 3 s apart. That gives
    // 60 / 3 = 20 launches.
    if (birds > before) ++launched;
    before = birds;
  }
  EXPECT_EQ(most, 1);
  EXPECT_EQ(launched, 20) << "one every 3 s";
}

TEST(MainMenu, ABirdFlapsAcrossAndGoesAtTheEndOfItsFlight) {
  SceneDriver g;
  MainActivity* m = toMenu(g);
  auto bird = [&]() -> Node* {
    for (auto& c : m->children())
      if (c->zOrder() == menu::kZBird) return c.get();
    return nullptr;
  };
  for (int i = 0; i < 3 * 60 && !bird(); ++i) g.frames(1);
  Node* b = bird();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->position(), Vec2(0, 550));
  std::set<std::string> frames;
  // Stops one frame before the end of the flight: the bird is removed in frame 150, and b must not
  // be read after that. Flying evenly from 0 to 600 it covers 4 points a frame, so it is at about
  // 596 now, within the tolerance of 5.
  for (int i = 0; i < 149; ++i) {
    g.frames(1);
    frames.insert(b->shows());
  }
  EXPECT_EQ(frames, (std::set<std::string>{"a/1.png", "a/2.png"}));
  EXPECT_NEAR(b->position().x, 600, 5);
  g.frames(1);
  EXPECT_EQ(bird(), nullptr);
}

// A menu with a saved game (continue enabled), the guide complete and the settings panel open.
struct MenuWithPanel {
  SceneDriver g{savedGame};
  MainActivity* m = nullptr;
  MenuWithPanel() {
    m = toMenu(g);
    m->ShezhiCallback();
    // Lets the opening slide end. An action found running on the panel after a later press was
    // then started by that press.
    g.advance(0.3);
  }
};

// Tries 8 controls against 4 dialog states, less the 3 pairs left out below, each in a menu of its
// own. The runs without a dialog prove that acted can see the control work, without which the
// blocked cases would mean nothing.
TEST(MenuActive, EachGatedControlDoesNothingWhileADialogIsOpen) {
  enum Dialog { NoDialog, ExitBox, Help, About };
  struct Control {
    const char* name;
    // False only for settings, which keeps working while a dialog is open.
    bool gated;
    std::function<void(MainActivity&)> press;
    // Tells whether the press had its effect. It may run a frame to find out, so it is called once
    // for each press.
    std::function<bool(SceneDriver&, MainActivity&)> acted;
  };
  auto startsGame = [](SceneDriver& g, MainActivity&) {
    // The scene change asked for by the press shows only when the next frame starts.
    g.frames(1);
    return g.director().isTransitioning();
  };
  const Control controls[] = {
      // With a saved game, new game opens the overwrite prompt.
      {"new game", true, [](MainActivity& m) { m.newGameCallback(); },
       [](SceneDriver&, MainActivity& m) { return countShowing(m, {"UI/tishikuang.png"}) == 1; }},
      {"continue", true, [](MainActivity& m) { m.jixvGameCallvack(); }, startsGame},
      {"back key", true, [](MainActivity& m) { m.onBackKey(); },
       [](SceneDriver&, MainActivity& m) { return m.getChildByTag(menu::kTagExitBox) != nullptr; }},
      {"help", true, [](MainActivity& m) { m.HelpCallback(); },
       [](SceneDriver&, MainActivity& m) { return m.getChildByTag(menu::kTagHelpView) != nullptr; }},
      {"about", true, [](MainActivity& m) { m.InfoCallback(); },
       [](SceneDriver&, MainActivity& m) { return m.getChildByTag(menu::kTagAboutBox) != nullptr; }},
      {"rank", true, [](MainActivity& m) { m.RankCallback(); },
       [](SceneDriver&, MainActivity& m) { return m.getChildByTag(1111) != nullptr; }},
      {"shop", true, [](MainActivity& m) { m.ShangchengCallback(); },
       [](SceneDriver&, MainActivity& m) { return m.getChildByTag(menu::kTagShopPanel) != nullptr; }},
      {"settings", false, [](MainActivity& m) { m.ShezhiCallback(); },
       [](SceneDriver&, MainActivity& m) {
         Node* panel = m.getChildByTag(menu::kTagSettingsPanel);
         // The panel is there before the press, so its presence proves nothing; a running action
         // does.
         return panel && panel->numberOfRunningActions() > 0;  // it slides out
       }},
  };
  for (const Control& c : controls) {
    for (Dialog d : {NoDialog, ExitBox, Help, About}) {
      // The dialog's own node stays out of the check of a control that opens the same kind.
      if ((d == ExitBox && std::string(c.name) == "back key") || (d == Help && std::string(c.name) == "help") ||
          (d == About && std::string(c.name) == "about"))
        continue;
      MenuWithPanel w;
      MainActivity& m = *w.m;
      if (d == ExitBox) m.onBackKey();
      if (d == Help) m.HelpCallback();
      if (d == About) m.InfoCallback();
      EXPECT_EQ(m.isMenuActive(), d == NoDialog ? 1 : 0);
      w.g.audio().calls.clear();
      c.press(m);
      // A control acts when no dialog is open or when it ignores the flag.
      bool expectActs = d == NoDialog || !c.gated;
      EXPECT_EQ(c.acted(w.g, m), expectActs) << c.name << " dialog " << d;
      if (!expectActs) {
        EXPECT_TRUE(w.g.effects().empty()) << c.name << " dialog " << d << ": no click";
      }
      if (c.gated && d != NoDialog) {
        // A blocked press must not set the flag back to 1, which would open the menu up behind the
        // dialog.
        EXPECT_EQ(m.isMenuActive(), 0) << c.name;
      }
    }
  }
}

TEST(SettingsPanel, SlidesInAndOutJudgedByItsPlaceAtThePress) {
  SceneDriver g;
  MainActivity* m = toMenu(g);
  ASSERT_TRUE(g.pressMenuItem("button/shezhi.png"));
  Node* panel = m->getChildByTag(menu::kTagSettingsPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->zOrder(), 9);
  // 0.3 s is 18 frames: after 17 the panel must still be on its way, and the 18th puts it exactly
  // in place.
  g.frames(17);
  EXPECT_NE(panel->position().x, 210);
  g.frames(1);
  EXPECT_EQ(panel->position(), Vec2(210, 58)) << "the first opening takes 0.3 s";

  // Open: it slides out in 0.5 s.
  ASSERT_TRUE(g.pressMenuItem("button/shezhi.png"));
  // Half of the 0.5 s slide, so the panel is between its two resting places. The rule tested from
  // here on is that a press slides it out only when x is exactly 210 and otherwise slides it in.
  g.advance(0.25);
  float halfway = panel->position().x;
  EXPECT_GT(halfway, 210);
  EXPECT_LT(halfway, 600);
  // A press while it slides (x neither 210 nor 600) sends it back open.
  ASSERT_TRUE(g.pressMenuItem("button/shezhi.png"));
  g.advance(0.5);
  EXPECT_EQ(panel->position(), Vec2(210, 58));
  ASSERT_TRUE(g.pressMenuItem("button/shezhi.png"));
  g.advance(0.5);
  EXPECT_EQ(panel->position(), Vec2(600, 58)) << "closed, it waits off screen";
  // Closed (x 600, not 210): the next press opens it.
  ASSERT_TRUE(g.pressMenuItem("button/shezhi.png"));
  g.advance(0.5);
  EXPECT_EQ(panel->position(), Vec2(210, 58));
  EXPECT_EQ(m->getChildByTag(menu::kTagSettingsPanel), panel) << "one panel per menu";
}

// Steps 5 and 6 lie on either side of the limit, while 8 and 20 show that later steps open the
// panel too.
TEST(SettingsPanel, TheButtonWaitsForGuideStepSixAndTheFirstPressCompletesTheGuide) {
  for (int32_t step : {5, 6, 8, 20}) {
    SceneDriver g;
    MainActivity* m = toMenu(g);
    // Stored after the menu is built, so the callback has to read the step at the time of the
    // press.
    g.settings().setInt(keys::kJiaocheng, step);
    // Clears the mark left by the line above; otherwise step 5, where the press stores nothing,
    // would fail the check for unflushed keys.
    g.settings().flush();
    g.audio().calls.clear();
    ASSERT_TRUE(g.pressMenuItem("button/shezhi.png"));
    Node* panel = m->getChildByTag(menu::kTagSettingsPanel);
    EXPECT_EQ(panel != nullptr, step >= 6) << step;
    EXPECT_EQ(g.effects().empty(), step < 6) << step;
    EXPECT_EQ(g.stored(keys::kJiaocheng), step < 6 ? step : guide::kComplete) << step;
    // Completing the guide is flushed at once, as every other step is.
    EXPECT_EQ(g.settings().dirtyKeys().count(keys::kJiaocheng), 0u) << step << ": not flushed";
  }
}

TEST(SoundSwitches, TheSwitchesShowTheStoredStateAndWorkLikeTheGamesOnes) {
  for (bool on : {true, false}) {
    SceneDriver g([&](SettingsStore& s) {
      s.setBool(keys::kMusicisOpen, on);
      s.setBool(keys::kSoundisOpen, on);
    });
    MainActivity* m = toMenu(g);
    m->ShezhiCallback();
    g.advance(0.3);
    // The switches are looked at only after the panel has been opened; the null check stops the
    // test before they are dereferenced.
    ASSERT_NE(m->musicSwitch(), nullptr);
    EXPECT_EQ(m->musicSwitch()->imagePath(), on ? "button/music.png" : "button/music-off.png");
    EXPECT_EQ(m->soundSwitch()->imagePath(), on ? "button/sound.png" : "button/sound-off.png");
    EXPECT_FLOAT_EQ(m->musicSwitch()->scale(), 0.75f);
    int flushes = g.settings().flushCount();
    g.audio().calls.clear();
    ASSERT_TRUE(g.pressMenuItem(on ? "button/music.png" : "button/music-off.png"));
    using C = RecordingAudio::Call;
    // The two directions aren't mirror images: switching off pauses the music, while switching on
    // plays the track anew instead of resuming it.
    C expected = on ? C{"pauseBackgroundMusic", ""} : C{"playBackgroundMusic", "music/bg.mp3", true};
    EXPECT_EQ(g.audio().calls.back(), expected) << "the menu's own track, from its start";
    EXPECT_EQ(g.settings().getBool(keys::kMusicisOpen, on), !on);
    EXPECT_EQ(m->musicSwitch()->imagePath(), on ? "button/music-off.png" : "button/music.png");
    ASSERT_TRUE(g.pressMenuItem(on ? "button/sound.png" : "button/sound-off.png"));
    EXPECT_EQ(g.audio().calls.back().op, on ? "pauseAllEffects" : "resumeAllEffects");
    EXPECT_EQ(g.settings().getBool(keys::kSoundisOpen, on), !on);
    // The new state stays in memory as an unflushed write until something else flushes the store,
    // such as leaving the application.
    EXPECT_EQ(g.settings().flushCount(), flushes) << "no switch flushes";
  }
}

TEST(SoundSwitches, ASwitchChangedInTheGameShowsInTheMenusPanelAndTheOtherWayRound) {
  SceneDriver g;
  g.startPlaying();
  // Only sound is switched, so the menu's panel must show one switch off and the other still on.
  // The settings store is what carries the state from scene to scene.
  ASSERT_TRUE(g.pressMenuItem("button/sound.png"));  // off, in the game
  ASSERT_TRUE(g.pressMenuItem("button/back.png"));
  g.advance(0.3);
  ASSERT_TRUE(g.pressMenuItem("button/Yes.png"));
  ASSERT_TRUE(g.waitFor<MainActivity>());
  MainActivity* m = g.layer<MainActivity>();
  m->ShezhiCallback();
  g.advance(0.3);
  EXPECT_EQ(m->soundSwitch()->imagePath(), "button/sound-off.png");
  EXPECT_EQ(m->musicSwitch()->imagePath(), "button/music.png");
  // Music off in the menu; the next game (the saved one, continued) shows it off.
  ASSERT_TRUE(g.pressMenuItem("button/music.png"));
  ASSERT_TRUE(g.pressMenuItem("button/continue-btn.png"));
  ASSERT_TRUE(g.waitFor<NewGameView>());
  Scene& s = *g.director().currentScene();
  EXPECT_NE(findVisibleItemShowing(s, "button/music-off.png"), nullptr);
  EXPECT_NE(findVisibleItemShowing(s, "button/sound-off.png"), nullptr);
}

TEST(ExitBox, IsBuiltOnceAndReusedAfterStay) {
  SceneDriver g;
  MainActivity* m = toMenu(g);
  g.audio().calls.clear();
  g.backKey();
  EXPECT_EQ(g.effects(), std::vector<std::string>{"music/click.mp3"});
  Node* box = m->getChildByTag(menu::kTagExitBox);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->zOrder(), 11);
  EXPECT_FLOAT_EQ(box->scale(), 1.2f);
  g.advance(0.3);
  EXPECT_EQ(box->position(), Vec2(240, 400));
  // If this press were taken as a toggle or a second opening, the box would have moved or the flag
  // changed by the end of the wait.
  g.backKey();  // does nothing while it is open
  g.advance(0.3);
  EXPECT_EQ(box->position(), Vec2(240, 400));
  EXPECT_EQ(m->isMenuActive(), 0);

  ASSERT_TRUE(g.pressMenuItem("button/zaiwan.png"));
  EXPECT_EQ(m->isMenuActive(), 1);
  g.advance(0.3);
  EXPECT_EQ(box->position(), Vec2(1000, 480)) << "off screen, kept";
  g.backKey();
  g.advance(0.3);
  // The same pointer shows that the box was brought back and not rebuilt, and the count below that
  // no second one was added beside it.
  EXPECT_EQ(m->getChildByTag(menu::kTagExitBox), box) << "the same box";
  EXPECT_EQ(box->position(), Vec2(240, 400));
  EXPECT_EQ(
      std::count_if(m->children().begin(), m->children().end(), [](auto& c) { return c->tag() == menu::kTagExitBox; }),
      1);
}

TEST(ExitBox, LeaveEndsTheApplicationWithTheStoreFlushedAndClosed) {
  SceneDriver g;
  toMenu(g);
  g.backKey();
  g.advance(0.3);
  // Left dirty on purpose, so that the empty set of dirty keys below can only come from the flush
  // on leaving.
  g.settings().setInt(keys::kJinb, 321);  // an unflushed write of the session
  ASSERT_TRUE(g.pressMenuItem("button/yihui.png"));
  EXPECT_TRUE(g.director().hasEnded());
  EXPECT_TRUE(g.settings().dirtyKeys().empty()) << "closing the store flushes it";
  uint64_t frame = g.director().frameIndex();
  g.frames(5);
  EXPECT_EQ(g.director().frameIndex(), frame) << "nothing runs after the end";
}

TEST(Help, OpensAtTheTopOfThePictureScrollsVerticallyAndReopensAtTheTop) {
  SceneDriver g;
  MainActivity* m = toMenu(g);
  m->ShezhiCallback();
  g.advance(0.3);
  ASSERT_TRUE(g.pressMenuItem("button/help.png"));
  auto* view = dynamic_cast<ScrollView*>(m->getChildByTag(menu::kTagHelpView));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->zOrder(), 10000);
  EXPECT_EQ(view->position(), Vec2(0, 125));
  EXPECT_EQ(view->viewSize(), (Size{480, 600}));
  EXPECT_EQ(view->contentSize(), (Size{480, 1425}));
  // The offset runs from 600 - 1425 = -825, the top of the picture, to 0, its bottom end.
  EXPECT_EQ(view->contentOffset(), Vec2(0, -825)) << "-830 clamped to the scrollable range";
  EXPECT_FALSE(view->isBounceable());
  EXPECT_EQ(view->direction(), ScrollDirection::Vertical);
  Node* frame = m->getChildByTag(menu::kTagHelpFrame);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->zOrder(), 100000);

  // A finger drags the picture up by 200 points, sideways too: only the height changes.
  g.fingerDown({240, 300});
  for (int i = 1; i <= 10; ++i) g.fingerMove({240.0f + 5 * i, 300.0f + 20 * i});
  // The finger rests before it lifts, and the offset must then equal the drag alone: 10 moves of
  // 20 points take -825 to -625.
  g.frames(10);
  g.fingerUp({290, 500});
  EXPECT_EQ(view->contentOffset(), Vec2(0, -625));
  // Past the bottom end it stops there, without bouncing back.
  g.fingerDown({240, 200});
  // A drag of 1000 points would take -625 to 375, so it is held at 0. The second that follows
  // gives any movement after the release time to show.
  for (int i = 1; i <= 10; ++i) g.fingerMove({240.0f, 200.0f + 100 * i});
  g.fingerUp({240, 1200});
  g.advance(1);
  EXPECT_EQ(view->contentOffset(), Vec2(0, 0));

  ASSERT_TRUE(g.pressMenuItem("button/guanbi.png"));
  EXPECT_EQ(m->getChildByTag(menu::kTagHelpView), nullptr);
  EXPECT_EQ(m->getChildByTag(menu::kTagHelpFrame), nullptr);
  EXPECT_EQ(m->isMenuActive(), 1);
  ASSERT_TRUE(g.pressMenuItem("button/help.png"));
  // Closing removed the first view, so the pointer has to be fetched again; the old one must not
  // be used.
  view = dynamic_cast<ScrollView*>(m->getChildByTag(menu::kTagHelpView));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->contentOffset(), Vec2(0, -825)) << "at the top again";
}

TEST(About, OpensAboveTheMenuAndItsCloseButtonTakesItAway) {
  SceneDriver g;
  MainActivity* m = toMenu(g);
  m->ShezhiCallback();
  g.advance(0.3);
  ASSERT_TRUE(g.pressMenuItem("button/guanyu.png"));
  Node* box = m->getChildByTag(menu::kTagAboutBox);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->shows(), "UI/info.png");
  EXPECT_EQ(box->zOrder(), 100000);
  EXPECT_EQ(m->isMenuActive(), 0);
  // Its close button lies over the rank button; the box's, opened later, takes the touch.
  MenuItem* close = findVisibleItemShowing(*g.director().currentScene(), "button/guanbi.png");
  ASSERT_NE(close, nullptr);
  // A touch at that point could reach either button; the box being gone afterwards shows which of
  // them got it.
  g.tap(worldCentreOf(*close));
  EXPECT_EQ(m->getChildByTag(menu::kTagAboutBox), nullptr);
  EXPECT_EQ(m->isMenuActive(), 1);
}

}  // namespace
}  // namespace pobbly
