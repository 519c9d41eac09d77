// Scoring a pop: super mode, praise, coins, points and sound; the score and coin tickers;
// flying numbers; praise pictures; super mode's timer and animation.
#include "game/rules/scoring.h"

#include <string>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/animation.h"
#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "game/scene_kit/widgets.h"
#include "game/play/new_game_view.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

namespace {
constexpr Vec2 kNumbersFlyTo{240, 735};
}  // namespace

std::shared_ptr<Node> NewGameView::makeNumber(int value, float scale) { return numberLabel(director_, value, scale); }

void NewGameView::refreshNumber(Node* parent, int tag, int value, Vec2 position, float scale, int z) {
  replaceLabel(parent, tag, position, z, [&] { return makeNumber(value, scale); });
}

void NewGameView::scorePop(int n, const Touch& touch) {
  superProgress = saturatingAdd(superProgress, n);
  // Checked before the points are worked out, because startSuperMode() sets the state to Super:
  // the pop that crosses the threshold is already scored as a super-mode pop.
  if (superProgress > kSuperThreshold) startSuperMode();

  int32_t status = director_.settings().getInt(keys::kZhuangtai, 0);
  if (const char* picture = praisePicture(praiseFor(n).praise)) showPraise(picture, touch);
  // Coins and points of an earlier pop that the tickers are still crediting are kept: a new
  // pop adds to what is pending.
  pendingCoins = saturatingAdd(pendingCoins, coinsFor(n, status));
  pendingScore = saturatingAdd(pendingScore, popPoints(n, gameState == Super));

  // Both tickers stop themselves when nothing is left to credit, so each pop schedules them again.
  // If one is still running, it simply carries on with the larger pending amount.
  schedule("UpJinB", 0, [this] { UpJinB(); });
  schedule("UpdateScore", 0, [this] { UpdateScore(); });
  playSoundEffect(frozen == 1 ? "music/bingdongxiaochu.mp3" : "music/xiaochu.mp3");
  groupSize = 0;
}

// x and y are in the board container's coordinates; its position is added because the label
// becomes a child of the layer. The flight takes 0.15 s a step, so 4 steps last 0.6 s.
void NewGameView::ScoreUp(int value, int x, int y, int steps) {
  auto label = makeNumber(value, 0.6f);
  if (!label) return;
  Vec2 origin = boardContainer ? boardContainer->position() : Vec2{};
  label->setPosition(x + origin.x, y + origin.y);
  addChild(label, kZTop);
  // The callback captures a plain pointer: a shared one, held by the label's own action, would
  // make the label keep itself alive. The action runs on the label, so the pointer is still good
  // when the callback comes.
  Node* raw = label.get();
  float seconds = steps * 0.15f;
  label->runAction(
      Sequence::create({Spawn::create({MoveTo::create(seconds, kNumbersFlyTo), ScaleBy::create(seconds, 0.5f)}),
                        CallFunc::create([this, raw] { ScoreUpCallback(raw); }, "ScoreUpCallback")}));
}

void NewGameView::ScoreUpCallback(Node* label) { removeChild(label, true); }

// Moves 100 points a tick from the pending amount to the stored score and redraws it. With 250
// pending, two ticks credit 200 and the third stops the ticker; the remaining 50 stay pending and
// count towards the next pop.
void NewGameView::UpdateScore() {
  if (pendingScore < 100) {
    unschedule("UpdateScore");
    return;
  }
  auto& settings = director_.settings();
  pendingScore -= 100;
  int32_t score = saturatingAdd(settings.getInt(keys::kDangqian, 0), 100);
  settings.setInt(keys::kDangqian, score);
  settings.flush();
  refreshNumber(controlPanel(), kTagScoreLabel, score, kScoreLabelAt, kScoreLabelScale, 0);
}

// Credits one coin a tick, so 3 pending coins take three ticks and the fourth stops the ticker.
void NewGameView::UpJinB() {
  auto& settings = director_.settings();
  int32_t coins = settings.getInt(keys::kJinb, keys::kJinbDefault);
  if (pendingCoins < 1) {
    unschedule("UpJinB");
    return;
  }
  --pendingCoins;
  coins = saturatingAdd(coins, 1);
  settings.setInt(keys::kJinb, coins);
  settings.flush();
  refreshCounts();
}

void NewGameView::refreshCounts() {
  refreshNumber(controlPanel(), kTagCoinBalance, director_.settings().getInt(keys::kJinb, keys::kJinbDefault),
                kCoinLabelAt, kCountLabelScale, kZCoinLabel);
}

void NewGameView::showPraise(const char* image, const Touch& touch) {
  auto picture = Sprite::create(director_, image);
  if (!picture) return;
  Vec2 at = touch.location;
  // The picture is shifted towards the middle of the screen: left of a touch in the right half,
  // the centre line included, and right of a touch in the left half.
  picture->setPosition(at.x >= kScreenCentre.x ? at.x - kPraiseOffset : at.x + kPraiseOffset, at.y + kPraiseOffset);
  addChild(picture, kZTop, kTagPraise);
  picture->runAction(
      Sequence::create({Spawn::create({MoveBy::create(1.0f, kNoticeRise), FadeOut::create(1.0f)}),
                        CallFunc::create([this] { removeChildByTag(kTagPraise, true); }, "praiseDone")}));
}

void NewGameView::startSuperMode() {
  setGameState(Super);
  // Subtracting instead of zeroing keeps the surplus: a pop that ends 3 above the threshold leaves
  // 3 towards the next super mode.
  superProgress -= kSuperThreshold;
  ++superCount;
  // The count is raised first and lengthens each super mode by a second: a count of 1 gives 6 s, a
  // count of 2 gives 7 s.
  schedule("SuperMoshi", static_cast<float>(superCount + 5), [this] { SuperMoshi(); });
  if (Sprite* banner = addSprite("UI/supertu.png", kSuperBannerAt, kZTop)) SuperTuUp(banner);
  // One animation at a time: a super mode that starts while the last one's animation is up
  // takes it over instead of leaving a second one behind for good.
  removeChildByTag(kTagSuperAnimation, true);
  if (Sprite* anim = addSprite("UI/super.png", kSuperAnimationAt, kZControlPanel)) {
    // The tag is how SuperMoshi() and a later start find this animation, which repeats until it is
    // removed.
    anim->setTag(kTagSuperAnimation);
    Animation animation = Animation::fromFiles(director_, {"a/3.png", "a/4.png", "a/5.png"}, 0.1f);
    if (!animation.frames.empty()) anim->runAction(RepeatForever::create(Animate::create(animation)));
  }
}

void NewGameView::SuperMoshi() {
  // A scheduled callback repeats, so it has to take itself off to end super mode just once.
  unschedule("SuperMoshi");
  // A game that ended during super mode must stay over; setting Playing here would bring it back.
  if (gameState != Over) setGameState(Playing);
  removeChildByTag(kTagSuperAnimation, true);
}

void NewGameView::SuperTuUp(Node* sprite) {
  if (!sprite) return;
  sprite->runAction(Sequence::create({Spawn::create({MoveBy::create(1.0f, kNoticeRise), FadeOut::create(1.0f)}),
                                      CallFunc::create([this] { SuperTuClean(); }, "SuperTuClean")}));
  // SuperTuClean() finds the banner by this tag, so it has to be set before the one-second
  // sequence ends.
  sprite->setTag(kTagRisingBanner);
}

void NewGameView::SuperTuClean() { removeChildByTag(kTagRisingBanner, true); }

}  // namespace pobbly
