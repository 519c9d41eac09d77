#include "host/desktop/bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "engine/ui/menu.h"
#include "game/board/new_game_view.h"
#include "game/board/rules/pop.h"
#include "game/guide/guide_steps.h"
#include "game/store/keys.h"
#include "host/desktop/bot_planner.h"
#include "host/desktop/settable_clock.h"

namespace pobbly {

using namespace game;

namespace {

// How a quick player's hands move, in frames of 1/60 s.
constexpr int kHoldMin = 3, kHoldMax = 5;        // a finger on the glass
constexpr int kThinkMin = 14, kThinkMax = 26;    // from one lift to the next touch
constexpr int kResultMin = 50, kResultMax = 80;  // reading the result panel
constexpr int kLookAgain = 6;                    // nothing to do: look again soon
constexpr int kCheckDelay = 4;                   // frames after a press to see what it did

// The stack nears the top: a rise would bring a tile into the top row.
constexpr int kDangerHeight = 8;
// A quiet board: time to shop.
constexpr int kCalmHeight = 5;

struct PropInfo {
  const char* key;
  int32_t price;
  float shopY;  // the buy button's height on the shop panel
  const char* name;
};
constexpr PropInfo kProps[Bot::kPropCount] = {
    {keys::kBombCount, 300, 260, "bomb"},
    {keys::kAirCount, 600, 170, "air-strike"},
    {keys::kFreezeCount, 150, 360, "ice"},
};
// Which prop helps most when the stack is high, first.
constexpr Bot::Prop kDangerOrder[] = {Bot::Air, Bot::Bomb, Bot::Ice};

// Clocks of the games: somewhere in 2017 to 2026.
constexpr int64_t kClockFrom = 1500000000;
constexpr int64_t kClockSpan = 300000000;

constexpr const char* kPlayAgain = "button/playAgain.png";
constexpr const char* kNewGame = "button/new-btn.png";
constexpr const char* kContinue = "button/continue-btn.png";
constexpr const char* kShopButton = "UI/market.png";
constexpr const char* kBuyButton = "button/buyButton.png";
constexpr const char* kShopClose = "button/guanbi.png";

NewGameView* gameIn(Scene& scene) {
  for (auto& c : scene.children())
    if (auto* v = dynamic_cast<NewGameView*>(c.get())) return v;
  return nullptr;
}

// Whether a touch at the point would land on a button (menus take touches first).
bool onAButton(const Node& node, Vec2 p) {
  for (auto& c : node.children()) {
    if (auto* m = dynamic_cast<Menu*>(c.get()); m && m->isEnabled() && m->isShownOnScreen() && m->itemAt(p))
      return true;
    if (onAButton(*c, p)) return true;
  }
  return false;
}

void collectItems(Node& node, const std::string& image, std::vector<MenuItem*>& out) {
  for (auto& c : node.children()) {
    if (auto* item = dynamic_cast<MenuItem*>(c.get()); item && item->isVisible() && item->shows() == image)
      out.push_back(item);
    collectItems(*c, image, out);
  }
}

}  // namespace

Bot::Bot(Director& director, SettableClock& clock, BotOptions options)
    : director_(director), clock_(clock), options_(options), rng_(options.seed) {}

uint64_t Bot::draw() {
  // splitmix64: the same numbers on every platform and standard library.
  uint64_t z = (rng_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

int Bot::between(int lo, int hi) { return lo + static_cast<int>(draw() % static_cast<uint64_t>(hi - lo + 1)); }

uint64_t Bot::now() const { return director_.frameIndex(); }

int32_t Bot::stored(const char* key, int32_t def) const { return director_.settings().getInt(key, def); }

void Bot::startGameClock() { clock_.set(kClockFrom + static_cast<int64_t>(draw() % kClockSpan)); }

std::string Bot::deviceIdFor(uint64_t seed) {
  auto mix = [](uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  };
  char id[33];
  std::snprintf(id, sizeof id, "%016llx%016llx", static_cast<unsigned long long>(mix(seed + 0x9e3779b97f4a7c15ULL)),
                static_cast<unsigned long long>(mix(seed + 2 * 0x9e3779b97f4a7c15ULL)));
  return id;
}

void Bot::prepare() {
  SettingsStore& s = director_.settings();
  // The guided first game waits for the guide's props and never rises; the bot plays the
  // ordinary game of a player who has finished the guide and given a leaderboard name.
  if (!guide::isComplete(s.getInt(keys::kJiaocheng, 0))) s.setInt(keys::kJiaocheng, guide::kComplete);
  if (s.getInt(keys::kIsTian, 0) == 0) {
    s.setInt(keys::kIsTian, 1);
    s.setString(keys::kName, "bot");
  }
  s.flush();
  startGameClock();
}

void Bot::act() {
  uint64_t t = now();
  if (finger_.down) {
    // The step after the touch-down has selected the group: a group of two or more pops
    // when the finger lifts.
    if (finger_.onBoard && t == finger_.downAt + 1 && propPhase_ != PropPhase::Checking) {
      Scene* s = director_.currentScene();
      if (NewGameView* v = s ? gameIn(*s) : nullptr; v && v->probe().groupSize >= 2) ++current_.pops;
    }
    if (t >= finger_.upAt) {
      director_.touchUp(1, finger_.at);
      finger_.down = false;
      nextAt_ = std::max(nextAt_, t + between(kThinkMin, kThinkMax));
    }
    return;
  }
  if (t < nextAt_ || director_.isTransitioning()) return;
  Scene* scene = director_.currentScene();
  if (!scene) return;
  NewGameView* v = gameIn(*scene);
  if (!v) {
    menuStep(*scene);
    return;
  }
  if (gameLayer_.lock() != v->self()) {
    // A new game screen.
    gameLayer_ = v->self();
    current_ = BotGame{};
    current_.number = static_cast<int>(games_.size()) + 1;
    recorded_ = false;
    gameStart_ = t;
    wallStart_ = std::chrono::steady_clock::now();
    propPhase_ = PropPhase::None;
    shopPhase_ = ShopPhase::None;
  }
  switch (v->probe().gameState) {
    case Over:
      overStep(*scene, *v);
      break;
    case ShopOpen:
      shopStep(*scene, *v);
      break;
    case Playing:
    case Super:
      playStep(*scene, *v);
      break;
    default:
      break;  // the countdown, or a prompt the bot did not open
  }
}

void Bot::menuStep(Scene& scene) {
  // A main menu: continue a saved game (the button is enabled only then), else start a new
  // one. The splash and its cross-fade show no button: the bot looks again soon.
  if (finished()) return;
  MenuItem* item = findVisibleItemShowing(scene, kContinue);
  if (!item) item = findVisibleItemShowing(scene, kNewGame);
  if (item) {
    startGameClock();
    pressItem(*item);
  }
  nextAt_ = std::max(nextAt_, now() + kLookAgain);
}

void Bot::overStep(Scene& scene, NewGameView& v) {
  if (!recorded_) {
    recorded_ = true;
    current_.score = v.probe().finalScore;
    current_.rises = v.probe().riseCount;
    current_.gameSeconds = double(now() - gameStart_) / 60.0;
    current_.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
    games_.push_back(current_);
    if (onGameEnd_) onGameEnd_(current_);
    nextAt_ = now() + between(kResultMin, kResultMax);
    return;
  }
  if (finished()) return;
  if (MenuItem* again = findVisibleItemShowing(scene, kPlayAgain)) {
    startGameClock();
    pressItem(*again);
  }
  nextAt_ = std::max(nextAt_, now() + kLookAgain);
}

void Bot::playStep(Scene& scene, NewGameView& v) {
  uint64_t t = now();
  if (shopPhase_ != ShopPhase::None) {
    // The shop button was pressed and the shop did not open: its gate refused it.
    if (t < checkAt_) return;
    if (shopPhase_ == ShopPhase::Opening) {
      shopWorks_ = false;
      director_.log().write("bot: the shop button opens nothing; no shopping in this run");
    }
    shopPhase_ = ShopPhase::None;
  }
  if (propPhase_ == PropPhase::Arming || propPhase_ == PropPhase::Checking) {
    if (t < checkAt_) return;
    checkProp(v);
    return;
  }
  if (v.probe().fallingCount > 0 || v.probe().touchActive) return;
  if (t - gameStart_ >= kGameFrameLimit) {
    current_.cutShort = true;
    return;
  }
  Codes codes = v.probe().codes;
  if (propPhase_ == PropPhase::Aiming) {
    propPhase_ = PropPhase::None;
    if (v.probe().bombArmed == 1)
      if (auto cell = bot::bestBombCell(codes))
        if (tapCells(scene, v, cell->cells, true)) {
          propPhase_ = PropPhase::Checking;
          checkAt_ = finger_.upAt + kCheckDelay;
          return;
        }
  }

  std::vector<double> noise;
  for (int i = 0; i < kCells / 2; ++i) noise.push_back(double(draw() % 1000) / 1000.0);
  auto pop = bot::bestPop(codes, noise);
  bool danger = bot::tallest(codes) >= kDangerHeight;
  bool popHelps = pop && bot::tallest(afterPop(codes, pop->cells)) < kDangerHeight;
  if (danger && !popHelps && tryProp(v)) return;
  if (!danger && bot::tallest(codes) <= kCalmHeight && tryShop(scene, v)) return;
  if (pop && tapCells(scene, v, pop->cells, false)) return;
  nextAt_ = t + kLookAgain;
}

bool Bot::tryProp(NewGameView& v) {
  if (stored(keys::kDaojv, keys::kDaojvDefault) <= 0) return false;
  Node* panel = v.controlPanel();
  auto* menu = panel ? dynamic_cast<Menu*>(panel->getChildByTag(kTagPropMenu)) : nullptr;
  if (!menu || !menu->isEnabled()) return false;
  std::vector<MenuItem*> buttons = menu->items();
  for (Prop p : kDangerOrder) {
    if (!propWorks_[p] || static_cast<size_t>(p) >= buttons.size()) continue;
    if (stored(kProps[p].key, keys::kPropCountDefault) <= 0) continue;
    if (p == Ice && v.probe().frozen == 1) continue;
    prop_ = p;
    propCountBefore_ = stored(kProps[p].key, keys::kPropCountDefault);
    pressItem(*buttons[p]);
    propPhase_ = p == Bomb ? PropPhase::Arming : PropPhase::Checking;
    checkAt_ = finger_.upAt + kCheckDelay;
    return true;
  }
  return false;
}

void Bot::checkProp(NewGameView& v) {
  if (propPhase_ == PropPhase::Arming) {
    if (v.probe().bombArmed == 1) {
      propPhase_ = PropPhase::Aiming;
      nextAt_ = now() + between(kThinkMin, kThinkMax);
      return;
    }
    propWorks_[Bomb] = false;
  } else if (stored(kProps[prop_].key, keys::kPropCountDefault) < propCountBefore_) {
    ++current_.propsUsed;
    if (prop_ == Bomb) ++current_.pops;
  } else {
    propWorks_[prop_] = false;
  }
  if (!propWorks_[prop_])
    director_.log().write(std::string("bot: the ") + kProps[prop_].name + " button changes nothing; leaving it alone");
  propPhase_ = PropPhase::None;
}

bool Bot::tryShop(Scene& scene, NewGameView& v) {
  if (!shopWorks_) return false;
  int32_t coins = stored(keys::kJinb, keys::kJinbDefault);
  for (Prop p : kDangerOrder) {
    if (stored(kProps[p].key, keys::kPropCountDefault) > 0 || coins < kProps[p].price) continue;
    MenuItem* button = findVisibleItemShowing(scene, kShopButton);
    if (!button) return false;
    shopWant_ = p;
    pressItem(*button);
    shopPhase_ = ShopPhase::Opening;
    checkAt_ = finger_.upAt + kCheckDelay;
    return true;
  }
  return false;
}

void Bot::shopStep(Scene& scene, NewGameView& v) {
  Node* panel = v.getChildByTag(kTagShopPanel);
  if (shopPhase_ == ShopPhase::Opening && panel) {
    // The buy buttons look alike: the one at the wanted prop's height.
    std::vector<MenuItem*> buttons;
    collectItems(*panel, kBuyButton, buttons);
    MenuItem* best = nullptr;
    float bestDistance = 0;
    for (MenuItem* b : buttons) {
      float d = std::fabs(b->position().y - kProps[shopWant_].shopY);
      if (!best || d < bestDistance) best = b, bestDistance = d;
    }
    if (best) {
      shopCountBefore_ = stored(kProps[shopWant_].key, keys::kPropCountDefault);
      pressItem(*best);
      shopPhase_ = ShopPhase::Closing;
      return;
    }
  }
  if (shopPhase_ == ShopPhase::Closing && stored(kProps[shopWant_].key, keys::kPropCountDefault) > shopCountBefore_)
    ++current_.propsBought;
  // Bought, or a shop the bot did not mean to open: close it.
  if (MenuItem* close = findVisibleItemShowing(scene, kShopClose)) pressItem(*close);
  shopPhase_ = ShopPhase::None;
  nextAt_ = std::max(nextAt_, now() + kLookAgain);
}

void Bot::touch(Vec2 at, bool onBoard) {
  uint64_t t = now();
  director_.touchDown(1, at);
  finger_ = {true, onBoard, at, t, t + static_cast<uint64_t>(between(kHoldMin, kHoldMax))};
}

void Bot::pressItem(MenuItem& item) { touch(worldCentreOf(item), false); }

bool Bot::tapCells(Scene& scene, NewGameView& v, const std::vector<int>& cells, bool firstOnly) {
  GameProbe probe = v.probe();
  if (!probe.boardPosition) return false;
  for (int cell : cells) {
    if (std::optional<Vec2> tile = probe.tilesOnScreen[cell]) {
      Vec2 at = *tile;
      if (!onAButton(scene, at)) {
        touch(at, true);
        return true;
      }
    }
    if (firstOnly) break;
  }
  return false;
}

std::string Bot::describe(const BotGame& g) {
  char line[256];
  std::snprintf(line, sizeof line,
                "game %d: score %d, pops %d, rises %d, props used %d, props bought %d, %.1f s game time, %.2f s wall%s",
                g.number, g.score, g.pops, g.rises, g.propsUsed, g.propsBought, g.gameSeconds, g.wallSeconds,
                g.cutShort ? " (the bot stopped at its time limit)" : "");
  return line;
}

std::string Bot::summary(const std::vector<BotGame>& games, double simulatedSeconds, double wallSeconds) {
  std::vector<int32_t> scores;
  double sum = 0, length = 0;
  int bought = 0;
  for (const auto& g : games) {
    bought += g.propsBought;
    scores.push_back(g.score);
    sum += g.score;
    length += g.gameSeconds;
  }
  std::sort(scores.begin(), scores.end());
  size_t n = scores.size();
  double mean = n ? sum / n : 0;
  double median = !n ? 0 : n % 2 ? scores[n / 2] : (double(scores[n / 2 - 1]) + scores[n / 2]) / 2;
  char line[512];
  std::snprintf(line, sizeof line,
                "summary: %zu games, score mean %.0f, median %.0f, max %d; mean length %.1f s; props bought %d; "
                "simulated %.1f s in %.2f s wall (%.0fx real time)",
                n, mean, median, n ? scores.back() : 0, n ? length / n : 0.0, bought, simulatedSeconds, wallSeconds,
                wallSeconds > 0 ? simulatedSeconds / wallSeconds : 0.0);
  return line;
}

}  // namespace pobbly
