// The quit prompt: the back button and the back key pause the game under a panel that asks
// whether to leave it, with a tick that says whether to save it. The panel is made once per
// scene and then waits off screen, so the tick's state carries over from one opening to the next.
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/core/transition.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/services/audio.h"
#include "engine/services/settings_store.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "game/app/menu_stand_in.h"
#include "game/board/new_game_view.h"
#include "game/board/rules/rise.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

namespace {
constexpr Vec2 kPromptShown{240, 427};
constexpr Vec2 kPromptAway{1240, 427};  // off the right edge
constexpr float kPromptSlideSeconds = 0.3f;
constexpr float kPromptScale = 0.85f;
constexpr int kZPrompt = 11;
constexpr Vec2 kSaveTickAt{115, 185};
constexpr int kZPromptMenu = 0;
constexpr int kZSaveTick = 1;  // above the buttons

void slideTo(Node& prompt, Vec2 to) {
  prompt.stopAllActions();  // a slide still running the other way gives up
  prompt.runAction(MoveTo::create(kPromptSlideSeconds, to));
}
}  // namespace

void NewGameView::BackButtonCallback() {
  auto& settings = director_.settings();
  if (!isOpenFor(guide::Control::Back)) return;
  playSoundEffect("music/click.mp3");
  if (!guide::isComplete(guideStep())) {
    // The guided first game goes straight back; the prompt is not shown.
    settings.setInt(keys::kJiaocheng, guide::kAfterGuidedGame);
    settings.flush();
    leaveGame();
    return;
  }

  setGameState(QuitPrompt);
  director_.audio().pauseBackgroundMusic();
  // The row-rise timer, both tickers, the super-mode timer and the thaw timer are this
  // layer's own callbacks. The board container is paused as well, so that a rise under way
  // neither completes nor sets the game back to Playing behind the prompt.
  pauseSchedulerAndActions();
  if (boardContainer) boardContainer->pauseSchedulerAndActions();
  abandonTouch();
  ResetIsSelect();
  if (boardContainer) boardContainer->setVisible(false);
  if (Sprite* shade = addSprite("UI/yingying.png", {240, 427}, kZShade)) shade->setTag(kTagShade);

  if (Node* prompt = getChildByTag(kTagQuitPrompt)) {
    slideTo(*prompt, kPromptShown);
    return;
  }
  auto prompt = Sprite::create(director_, "UI/Qite.png");
  if (!prompt) return;
  prompt->setScale(kPromptScale);
  prompt->setPosition(kPromptAway);
  auto button = [this](const char* normal, const char* pressed, Vec2 at, void (NewGameView::*op)()) {
    auto item = MenuItemImage::create(director_, normal, pressed, [this, op](MenuItem*) { (this->*op)(); });
    if (item) item->setPosition(at);
    return item;
  };
  auto menu = Menu::create(
      director_, {button("button/Yes.png", "button/Yes1.png", {150, 65}, &NewGameView::YesCallback),
                  button("button/No.png", "button/No1.png", {350, 65}, &NewGameView::NoCallback),
                  button("button/isCun.png", "button/isCun.png", {240, 180}, &NewGameView::isCundangCallback)});
  menu->setPosition(0, 0);
  prompt->addChild(menu, kZPromptMenu);
  // The tick is shown when the prompt is first made.
  if (auto tick = Sprite::create(director_, "button/gou.png")) {
    tick->setPosition(kSaveTickAt);
    prompt->addChild(tick, kZSaveTick, kTagSaveTick);
  }
  Node* raw = prompt.get();
  addChild(std::move(prompt), kZPrompt, kTagQuitPrompt);
  slideTo(*raw, kPromptShown);
}

void NewGameView::creditPendingCounts() {
  auto& settings = director_.settings();
  if (pendingScore >= 100)
    settings.setInt(keys::kDangqian, settings.getInt(keys::kDangqian, 0) + pendingScore / 100 * 100);
  if (pendingCoins > 0) settings.setInt(keys::kJinb, settings.getInt(keys::kJinb, keys::kJinbDefault) + pendingCoins);
  pendingScore = pendingCoins = 0;
}

void NewGameView::keepGameForLater() {
  SaveData();
  director_.settings().setInt(keys::kCunDang, 1);
}

bool NewGameView::SaveOnClose() {
  // The states in which the quit prompt is open or could be opened; the guided first game is
  // left without a save by its own back button, so it is not kept here either.
  bool inPlay = gameState == Playing || gameState == Super || gameState == QuitPrompt || gameState == ShopOpen;
  if (!inPlay || !guide::isComplete(guideStep())) return false;
  creditPendingCounts();
  keepGameForLater();
  director_.settings().flush();
  return true;
}

void NewGameView::YesCallback() {
  auto& settings = director_.settings();
  playSoundEffect("music/click.mp3");
  // Points and coins that the paused tickers had not credited yet are not lost.
  creditPendingCounts();
  Node* prompt = getChildByTag(kTagQuitPrompt);
  if (prompt && prompt->getChildByTag(kTagSaveTick)) {
    keepGameForLater();
  } else {
    // Leaving without the tick gives up any game saved earlier as well.
    settings.setInt(keys::kCunDang, 0);
    settings.setInt(keys::kDangqian, 0);
  }
  settings.flush();
  leaveGame();
}

void NewGameView::NoCallback() {
  setGameState(Playing);
  playSoundEffect("music/click.mp3");
  if (boardContainer) {
    boardContainer->setVisible(true);
    boardContainer->resumeSchedulerAndActions();
  }
  // The music comes back only under the music switch.
  if (director_.settings().getBool(keys::kMusicisOpen, true)) director_.audio().resumeBackgroundMusic();
  resumeSchedulerAndActions();
  removeChildByTag(kTagShade, true);
  // The rise restarts even while the ice holds.
  schedule("UpMove", kRiseSeconds, [this] { UpMove(); });
  if (Node* prompt = getChildByTag(kTagQuitPrompt)) slideTo(*prompt, kPromptAway);
}

void NewGameView::isCundangCallback() {
  playSoundEffect("music/click.mp3");
  Node* prompt = getChildByTag(kTagQuitPrompt);
  if (!prompt) return;
  if (prompt->getChildByTag(kTagSaveTick)) {
    prompt->removeChildByTag(kTagSaveTick, true);
  } else if (auto tick = Sprite::create(director_, "button/gou.png")) {
    tick->setPosition(kSaveTickAt);
    prompt->addChild(tick, kZSaveTick, kTagSaveTick);
  }
}

void NewGameView::leaveGame() {
  director_.replaceScene(SlideInRightTransition::create(director_, 0.2f, gameSceneInPlaceOfTheMenu(director_)));
}

}  // namespace pobbly
