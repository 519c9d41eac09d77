// The main menu's screen, its two ways into a game (with the overwrite prompt), the bird and
// the guide's pictures. The settings panel is in settings_panel.cpp, the exit box, help and
// about in dialogs.cpp.
#include "game/menu/main_activity.h"

#include <string>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/core/key_focus.h"
#include "engine/render/animation.h"
#include "engine/render/sprite.h"
#include "engine/render/text_label.h"
#include "engine/services/http_client.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "game/guide/guide_steps.h"
#include "game/guide/guide_visuals.h"
#include "game/menu/menu_constants.h"
#include "game/rank/rank_requests.h"
#include "game/scene_kit/screen_places.h"
#include "game/scene_kit/widgets.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace menu;

bool MainActivity::init() {
  if (!BasicActivity::init()) return false;
  setKeypadEnabled(true);
  addActivity();
  // Set after addActivity, so the handlers that test menuActive act only once the whole screen
  // stands.
  menuActive = 1;
  return true;
}

// Builds the balance label again from the stored coins, not from a passed amount, so a caller has
// to store the new balance before calling this.
void MainActivity::refreshCounts() {
  int32_t coins = director_.settings().getInt(keys::kJinb, keys::kJinbDefault);
  replaceLabel(getChildByTag(kTagPlayerPanel), kTagCoinBalance, kCoinBalanceAt, 0,
               [&] { return numberLabel(director_, coins, kCoinBalanceScale); });
}

void MainActivity::addActivity() {
  auto& settings = director_.settings();
  // Has to precede showOnBuild at the end of this method: it may put another step in the store,
  // and the pictures are chosen by what is stored then.
  guide::startScene(director_, guide::Where::MainMenu);
  playBackgroundMusic("music/bg.mp3", true);

  addSprite("UI/480.png", kScreenCentre, 0);
  if (Sprite* panel = addSprite("UI/personal.png", kPlayerPanelAt, 0)) {
    panel->setTag(kTagPlayerPanel);
    if (auto label = numberLabel(director_, settings.getInt(keys::kJinb, keys::kJinbDefault), kCoinBalanceScale)) {
      label->setPosition(kCoinBalanceAt);
      // A child of the panel, so its place is in the panel's coordinates; the tag is how
      // refreshCounts finds it again.
      panel->addChild(label, 0, kTagCoinBalance);
    }
    if (auto name = TextLabel::create(director_, settings.getString(keys::kName, "name"), "黑体", kPlayerNameSize)) {
      name->setPosition(kPlayerNameAt);
      panel->addChild(name, 0);
    }
  }

  // The handler is captured by value because the callback runs long after this method has
  // returned.
  auto button = [this](const char* normal, const char* pressed, const char* disabled, Vec2 at,
                       void (MainActivity::*op)()) {
    auto item = MenuItemImage::create(director_, normal, pressed, disabled, [this, op](MenuItem*) { (this->*op)(); });
    if (item) item->setPosition(at);
    return item;
  };
  auto newGame = button("button/new-btn.png", "button/new-btn1.png", "", kNewGameAt, &MainActivity::newGameCallback);
  auto resume = button("button/continue-btn.png", "button/continue-btn-pressed.png", "button/buneng.png", kContinueAt,
                       &MainActivity::jixvGameCallvack);
  auto settingsButton =
      button("button/shezhi.png", "button/shezhi.png", "", kSettingsAt, &MainActivity::ShezhiCallback);
  auto rank = button("UI/rank.png", "UI/rank1.png", "", kRankAt, &MainActivity::RankCallback);
  auto shop = button("UI/market.png", "UI/market1.png", "", kShopAt, &MainActivity::ShangchengCallback);
  // The continue button works only while a game is saved.
  if (resume) resume->setEnabled(settings.getInt(keys::kCunDang, 0) != 0);
  auto menu = Menu::create(director_, {newGame, resume, settingsButton, rank, shop});
  menu->setPosition(0, 0);
  // addFocusStops relies on both values: the tag finds the menu, and the z order is the level
  // above which it looks for an open dialog.
  addChild(menu, kZButtonMenu, kTagButtonMenu);

  schedule("BirdAction", kBirdEverySeconds, [this] { BirdAction(); });
  guide::showOnBuild(director_, *this, guide::Where::MainMenu);
}

bool MainActivity::addFocusStops(FocusStops& out) {
  // Every dialog lies above the button menu and clears menuActive while it is open.
  if (menuActive == 0) {
    // Keys must reach only the dialog on top; with the button menu's stops included, they could
    // move to buttons lying underneath.
    collectTopmostFocusStops(*this, kZButtonMenu, out);
    return true;
  }
  // The menu's stops come before the settings panel's, and a tag with no node on the scene is
  // skipped.
  for (int tag : {kTagButtonMenu, kTagSettingsPanel})
    if (Node* n = getChildByTag(tag)) collectFocusStops(*n, out);
  return true;
}

void MainActivity::newGameCallback() {
  auto& settings = director_.settings();
  int32_t step = settings.getInt(keys::kJiaocheng, 0);
  if (menuActive == 0 || !guide::letsThrough(step, guide::Control::NewGame)) return;
  playSoundEffect("music/click.mp3");
  // The result is ignored on purpose of flow: a step that does not wait for this press stays as it
  // is, and the game starts all the same. The step moves on before the prompt, so either answer
  // finds it already recorded.
  guide::advance(director_, *this, guide::Event::NewGamePressed, guide::Where::MainMenu);
  playSoundEffect("music/click.avi");
  int32_t saved = settings.getInt(keys::kCunDang, 0);
  // Blocks a second press while the prompt is up or the scene is changing. Both answers of the
  // prompt leave the menu, so neither sets it back.
  menuActive = 0;
  if (saved == 1) {
    showOverwritePrompt();
    return;
  }
  startGame(SceneChange::MenuNewGame);
}

void MainActivity::showOverwritePrompt() {
  Sprite* prompt = addSprite("UI/tishikuang.png", kScreenCentre, kZOverwritePrompt);
  if (!prompt) return;
  auto button = [this](const char* normal, const char* pressed, Vec2 at, void (MainActivity::*op)()) {
    auto item = MenuItemImage::create(director_, normal, pressed, [this, op](MenuItem*) { (this->*op)(); });
    if (item) item->setPosition(at);
    return item;
  };
  auto menu = Menu::create(director_,
                           {button("button/yyy1.png", "button/yyy2.png", kPromptYesAt, &MainActivity::NewYesCallback),
                            button("button/eee1.png", "button/eee2.png", kPromptNoAt, &MainActivity::NewNoCallback)});
  menu->setPosition(0, 0);
  // The buttons belong to the prompt, so they are placed in its coordinates and go when it goes.
  prompt->addChild(menu);
}

void MainActivity::NewYesCallback() {
  playSoundEffect("music/click.mp3");
  startGame(SceneChange::MenuNewGame);
}

// Declining to overwrite does not return to the menu: it goes straight into the saved game.
void MainActivity::NewNoCallback() {
  playSoundEffect("music/click.mp3");
  startGame(SceneChange::MenuContinue);
}

void MainActivity::jixvGameCallvack() {
  if (menuActive == 0) return;
  playSoundEffect("music/click.mp3");
  startGame(SceneChange::MenuContinue);
}

// Each way into a game ends here. Any change other than MenuNewGame counts as continuing, which
// leaves kDangqian alone: with 120 stored, a new game writes 0, while continuing keeps 120.
void MainActivity::startGame(SceneChange how) {
  auto& settings = director_.settings();
  if (how == SceneChange::MenuNewGame) {
    settings.setInt(keys::kEnter, keys::kEnterNewGame);
    settings.setInt(keys::kDangqian, 0);
  } else {
    settings.setInt(keys::kEnter, keys::kEnterContinue);
  }
  // Flushed before the scene changes, so the chosen way in is written out first, together with a
  // guide step that advance recorded without a flush of its own.
  settings.flush();
  changeScene(director_, how);
}

void MainActivity::postKeptProofs() {
  // With no proof kept, the score is not sent either.
  if (!proofPoster_.anyKept()) return;
  // The score first, as at a game's end: a game whose upload failed with its proof has its
  // score on the board before the proof that verifies it arrives.
  director_.http().send(bestScoreUpload(*this), weak_from_this(),
                        [this](const HttpResponse&) { proofPoster_.postKept(); });
}

// Each call makes a sprite of its own, so a new bird can set off while an earlier one is still
// flying. Flap and flight run as two separate actions: an endless flap inside the sequence would
// never let it reach the callback that removes the bird.
void MainActivity::BirdAction() {
  Sprite* bird = addSprite("a/1.png", kBirdFrom, kZBird);
  if (!bird) return;
  Animation flap = Animation::fromFiles(director_, {"a/1.png", "a/2.png"}, 0.1f);
  // Without frames the bird still flies, showing its first picture.
  if (!flap.frames.empty()) bird->runAction(RepeatForever::create(Animate::create(flap)));
  bird->runAction(
      Sequence::create({MoveBy::create(kBirdFlightSeconds, kBirdFlight),
                        CallFunc::create([this, bird] { ActionFinshcallback(bird); }, "ActionFinshcallback")}));
}

void MainActivity::ActionFinshcallback(Node* bird) {
  // Its flap stops with it.
  if (bird && bird->parent() == this) removeChild(bird, true);
}

// Needs both an idle menu and the guide's consent. One guide control stands for shop and rank
// together, so a step cannot let through one without the other.
bool MainActivity::shopMayOpen() {
  return menuActive == 1 &&
         guide::letsThrough(director_.settings().getInt(keys::kJiaocheng, 0), guide::Control::MenuShopAndRank);
}

void MainActivity::ShangchengCallback() { shop_.open(); }
void MainActivity::GuanBiSHangChengCallcback() { shop_.close(); }

}  // namespace pobbly
