/*
 * Builds the end panel on the host's layer and later writes the scores onto it. show() has to run
 * first: it leaves a weak pointer to the panel, and showScores() reaches the panel through that
 * pointer alone. The buttons run the callbacks handed over in the constructor.
 */
#include "game/board/result_panel.h"

#include <utility>
#include <vector>

#include "engine/core/action.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "game/app/basic_activity.h"
#include "game/app/widgets.h"
#include "game/board/game_scene_constants.h"
#include "game/board/panel_host.h"

namespace pobbly {

using namespace game;

namespace {
// Added to kPanelSlide this gives the resting place: 1240 - 1000 = 240, with y staying at 427.
constexpr Vec2 kPanelAway{1240, 427};
constexpr Vec2 kPanelSlide{-1000, 0};
constexpr float kPanelSlideSeconds = 0.3f;
// Like the button and caption positions, these are in the panel's own coordinates, so the scores
// slide along with it.
constexpr Vec2 kFinalScoreAt{250, 130};
constexpr Vec2 kBestScoreAt{250, 80};
constexpr float kScoreScale = 0.9f;
}  // namespace

void ResultPanel::show() {
  BasicActivity& layer = host_.layer();
  Director& d = layer.director();
  addShade(layer, kZResultShade, kNoTag);
  Sprite* panel = layer.addSprite("UI/fail.png", kPanelAway, kZResultPanel);
  // Without the panel image the shade stays up alone and panel_ is not set.
  if (!panel) return;
  panel_ = panel->self();
  panel->runAction(MoveBy::create(kPanelSlideSeconds, kPanelSlide));
  auto menu = Menu::create(
      d, {imageButton(d, "button/playAgain.png", "button/playAgain1.png", {105, 220}, actions_.playAgain),
          imageButton(d, "button/backMain.png", "button/backMain1.png", {270, 220}, actions_.backMain),
          imageButton(d, "button/weixinhaoyou.png", "button/weixinhaoyou1.png", {80, -50}, actions_.sendToFriends),
          imageButton(d, "button/pengyouquan.png", "button/pengyouquan1.png", {285, -50}, actions_.sendToMoments)});
  menu->setPosition(0, 0);
  panel->addChild(menu);
  for (auto [image, at] :
       {std::pair{"UI/defen_wenzi.png", Vec2{100, 130}}, std::pair{"UI/maxScore.png", Vec2{100, 80}}}) {
    if (auto caption = Sprite::create(d, image)) {
      caption->setPosition(at);
      panel->addChild(caption);
    }
  }
}

void ResultPanel::showScores(int32_t finalScore, int32_t best) {
  auto panel = panel_.lock();
  // Nothing to write on if show() made no panel or the panel is gone by now.
  if (!panel) return;
  Director& d = host_.layer().director();
  if (auto label = numberLabel(d, finalScore, kScoreScale)) {
    label->setPosition(kFinalScoreAt);
    panel->addChild(label, 0, kTagScoreLabel);
  }
  if (auto label = numberLabel(d, best, kScoreScale)) {
    label->setPosition(kBestScoreAt);
    panel->addChild(label);
  }
}

}  // namespace pobbly
