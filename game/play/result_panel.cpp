/*
 * Builds the panel that closes a game in two steps: show() puts up the shade, the panel, its
 * buttons and captions, and showScores() adds the numbers. The second step needs the first,
 * because it reaches the panel through the weak pointer set there, and it does nothing once the
 * panel is gone. The buttons run the actions handed over at construction.
 */
#include "game/play/result_panel.h"

#include <utility>
#include <vector>

#include "engine/core/action.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "game/scene_kit/basic_activity.h"
#include "game/scene_kit/widgets.h"
#include "game/play/game_scene_constants.h"
#include "game/play/panel_host.h"

namespace pobbly {

using namespace game;

void ResultPanel::show() {
  BasicActivity& layer = host_.layer();
  Director& d = layer.director();
  addShade(layer, kZResultShade, kNoTag);
  Sprite* panel = layer.addSprite("UI/fail.png", kResultPanelAway, kZResultPanel);
  if (!panel) return;
  panel_ = panel->self();
  // The move is relative, so the resting place is kResultPanelAway plus kResultPanelSlide;
  // changing either one shifts where the panel stops.
  panel->runAction(MoveBy::create(kResultPanelSlideSeconds, kResultPanelSlide));
  auto menu = Menu::create(
      d,
      {imageButton(d, "button/playAgain.png", "button/playAgain1.png", kPlayAgainAt, actions_.playAgain),
       imageButton(d, "button/backMain.png", "button/backMain1.png", kBackMainAt, actions_.backMain),
       imageButton(d, "button/weixinhaoyou.png", "button/weixinhaoyou1.png", kShareFriendsAt, actions_.sendToFriends),
       imageButton(d, "button/pengyouquan.png", "button/pengyouquan1.png", kShareMomentsAt, actions_.sendToMoments)});
  menu->setPosition(0, 0);
  panel->addChild(menu);
  for (auto [image, at] :
       {std::pair{"UI/defen_wenzi.png", kFinalScoreCaptionAt}, std::pair{"UI/maxScore.png", kBestScoreCaptionAt}}) {
    if (auto caption = Sprite::create(d, image)) {
      caption->setPosition(at);
      panel->addChild(caption);
    }
  }
}

// Labels are added without removing earlier ones, so this expects one call for each panel shown.
// The final score alone carries a tag by which it can be found again.
void ResultPanel::showScores(int32_t finalScore, int32_t best) {
  auto panel = panel_.lock();
  if (!panel) return;
  Director& d = host_.layer().director();
  if (auto label = numberLabel(d, finalScore, kResultScoreScale)) {
    label->setPosition(kFinalScoreAt);
    panel->addChild(label, 0, kTagScoreLabel);
  }
  if (auto label = numberLabel(d, best, kResultScoreScale)) {
    label->setPosition(kBestScoreAt);
    panel->addChild(label);
  }
}

}  // namespace pobbly
