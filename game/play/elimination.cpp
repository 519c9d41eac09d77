// Popping the marked tiles: flying numbers first, then bursts, removal and unboxing.
#include <string>

#include "engine/core/director.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/services/log.h"
#include "game/play/new_game_view.h"
#include "game/rules/pop.h"
#include "game/rules/scoring.h"

namespace pobbly {

using namespace game;

namespace {
const char* burstFile(int kind) {
  switch (kind) {
    case 1:
      return "plist/green.plist";
    case 2:
      return "plist/pop.plist";
    case 3:
      return "plist/blue.plist";
    case 4:
      return "plist/red.plist";
    case 5:
      return "plist/yel.plist";
    case 10:
      return "plist/ice.plist";
    default:
      return nullptr;
  }
}
constexpr int kBurstKinds[] = {1, 2, 3, 4, 5, 10};
}  // namespace

void NewGameView::preloadBursts() {
  // Read while the countdown runs, so that the first pop reads no file.
  for (int kind : kBurstKinds) ParticleSystem::preload(director_, burstFile(kind));
}

void NewGameView::EliminateExpression(const Touch& touch) {
  // Count pass: every number is on screen before the first tile goes.
  int n = 0;
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      Sprite* tile = tileSprite(c, r);
      if (!tile || !marks[cellIndex(c, r)]) continue;
      ++n;
      ScoreUp(popNumber(n), static_cast<int>(tile->position().x), static_cast<int>(tile->position().y), n + 1);
    }
  }
  director_.log().write("popped " + std::to_string(n));
  removeMarkedTiles();
  scorePop(n, touch);
}

void NewGameView::removeMarkedTiles() {
  Vec2 origin = boardContainer ? boardContainer->position() : Vec2{};
  for (const PopEffect& effect : popMarked(codes(), marks)) {
    Lizixiaoguo(grid[effect.cell]->position() + origin, colourOf(effect.code) + 1);
    showPopEffect(effect);
  }
}

void NewGameView::Lizixiaoguo(Vec2 point, int kind) {
  const char* file = burstFile(kind);
  if (!file) return;
  auto holder = Node::create(director_);
  auto burst = ParticleSystem::create(director_, file);
  if (!burst) return;
  burst->setBlendAdditive(false);
  burst->setPosition(point);
  // The holder goes once its burst has finished, so a long game does not pile up nodes.
  std::weak_ptr<Node> weakHolder = holder;
  burst->setOnFinished([weakHolder] {
    if (auto h = weakHolder.lock()) h->removeFromParent(true);
  });
  holder->addChild(burst, 0, 1);
  addChild(holder, kZBurst, kTagBurstHolder);
}

}  // namespace pobbly
