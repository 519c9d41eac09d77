/*
 * Runs the question of leaving or staying over a paused game. Opening puts the game in the
 * QuitPrompt state and pauses it through the host before the panel slides in; No returns the state
 * to Playing, resumes play and slides the panel out, while Yes settles the stored counts, flushes
 * them and leaves. The layer is given the panel node and this class holds it weakly, so each use
 * looks it up again and allows for its absence. The tick's child node is itself the save choice;
 * no separate flag has to be kept in step with it.
 */
#include "game/play/quit_prompt_panel.h"

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/services/settings_store.h"
#include "engine/ui/menu.h"
#include "game/play/game_scene_constants.h"
#include "game/play/panel_host.h"
#include "game/scene_kit/basic_activity.h"
#include "game/scene_kit/screen_places.h"
#include "game/scene_kit/widgets.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

namespace {
constexpr Vec2 kPromptShown = kScreenCentre;
constexpr Vec2 kPromptAway{1240, 427};  // off the right edge
constexpr float kPromptSlideSeconds = 0.3f;
constexpr float kPromptScale = 0.85f;
// On the prompt: its two answers, and the save switch with its tick.
constexpr Vec2 kYesAt{150, 65};
constexpr Vec2 kNoAt{350, 65};
constexpr Vec2 kSaveSwitchAt{240, 180};
constexpr Vec2 kSaveTickAt{115, 185};
constexpr int kZPromptMenu = 0;
constexpr int kZSaveTick = 1;  // above the buttons

void slideTo(Node& prompt, Vec2 to) {
  prompt.stopAllActions();  // a slide still running the other way gives up
  prompt.runAction(MoveTo::create(kPromptSlideSeconds, to));
}
}  // namespace

Node* QuitPromptPanel::prompt() const { return prompt_.lock().get(); }

// With no prompt this is false, and yes() then takes the branch that clears the saved game.
bool QuitPromptPanel::saveTicked() const {
  Node* p = prompt();
  return p && p->getChildByTag(kTagSaveTick);
}

void QuitPromptPanel::open() {
  host_.setGameState(QuitPrompt);
  host_.pausePlay();
  if (!prompt()) build();
  if (Node* p = prompt()) slideTo(*p, kPromptShown);
}

void QuitPromptPanel::build() {
  BasicActivity& layer = host_.layer();
  Director& d = layer.director();
  auto prompt = Sprite::create(d, "UI/Qite.png");
  if (!prompt) return;
  prompt->setScale(kPromptScale);
  // Starting off screen lets the first opening slide in just like the later ones.
  prompt->setPosition(kPromptAway);
  auto menu = Menu::create(
      d, {imageButton(d, "button/Yes.png", "button/Yes1.png", kYesAt, [this] { yes(); }),
          imageButton(d, "button/No.png", "button/No1.png", kNoAt, [this] { no(); }),
          imageButton(d, "button/isCun.png", "button/isCun.png", kSaveSwitchAt, [this] { toggleSave(); })});
  menu->setPosition(0, 0);
  prompt->addChild(menu, kZPromptMenu);
  // The tick is shown when the prompt is first made.
  showTick(*prompt);
  // Taken before the move below, which can leave the local pointer empty.
  prompt_ = prompt;
  layer.addChild(std::move(prompt), kZQuitPrompt, kTagQuitPrompt);
}

void QuitPromptPanel::showTick(Node& prompt) {
  if (auto tick = Sprite::create(host_.layer().director(), "button/gou.png")) {
    tick->setPosition(kSaveTickAt);
    prompt.addChild(tick, kZSaveTick, kTagSaveTick);
  }
}

void QuitPromptPanel::yes() {
  auto& settings = host_.layer().director().settings();
  host_.layer().playSoundEffect("music/click.mp3");
  // Comes before the branch: a saved game must include the pending points, and without the tick
  // the score is zeroed afterwards while the credited coins stay. Of 250 pending points, 200 are
  // credited and 50 dropped.
  host_.creditPendingCounts();
  if (saveTicked()) {
    host_.keepGameForLater();
  } else {
    // Leaving without the tick gives up any game saved earlier as well.
    settings.setInt(keys::kCunDang, 0);
    settings.setInt(keys::kDangqian, 0);
  }
  // Neither branch flushes by itself, so this one flush writes the counts and the saved-game keys
  // together before the scene changes.
  settings.flush();
  host_.leaveGame();
}

void QuitPromptPanel::no() {
  host_.setGameState(Playing);
  host_.layer().playSoundEffect("music/click.mp3");
  host_.resumePlay();
  if (Node* p = prompt()) slideTo(*p, kPromptAway);
}

void QuitPromptPanel::toggleSave() {
  host_.layer().playSoundEffect("music/click.mp3");
  Node* p = prompt();
  if (!p) return;
  if (p->getChildByTag(kTagSaveTick))
    p->removeChildByTag(kTagSaveTick, true);
  else
    showTick(*p);
}

}  // namespace pobbly
