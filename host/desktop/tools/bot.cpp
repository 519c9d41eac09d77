#include "host/desktop/tools/bot.h"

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
#include "game/play/new_game_view.h"
#include "game/rules/pop.h"
#include "game/rules/scoring.h"
#include "game/guide/guide_steps.h"
#include "game/menu/main_activity.h"
#include "game/menu/menu_constants.h"
#include "game/shop/bonus_status.h"
#include "game/shop/prop_shop.h"
#include "game/store/keys.h"
#include "host/desktop/tools/settable_clock.h"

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

// The smallest group whose pop is awarded coins.
constexpr int smallestCoinGroup() {
  for (const PraiseRow& row : kPraiseTable)
    if (row.coins > 0) return row.minTiles;
  return kCells;
}
constexpr int kCoinGroup = smallestCoinGroup();

// The bot's props, in the order of the prop buttons, and what the shop sells them as.
struct PropInfo {
  Prop onSale;
  const char* name;
};
constexpr PropInfo kProps[Bot::kPropCount] = {
    {Prop::Bomb, "bomb"},
    {Prop::AirStrike, "air-strike"},
    {Prop::Ice, "ice"},
};
static_assert(Bot::Bomb == kBombButton && Bot::Air == kAirButton && Bot::Ice == kIceButton);
const PropOffer& offerFor(Bot::Prop p) { return offerOf(kProps[p].onSale); }

// Which prop helps most when the stack is high, first; the first of them still owned is used.
constexpr Bot::Prop kDangerOrder[] = {Bot::Air, Bot::Bomb, Bot::Ice};
// When none is owned, the first of these that the coins pay for is bought.
constexpr Bot::Prop kBuyOrder[] = {Bot::Air, Bot::Bomb, Bot::Ice};

// A chest is bought only with this much left over: enough to buy the dearest prop when the
// stack next nears the top.
constexpr int32_t kCoinReserve = offerOf(Prop::AirStrike).price;

// Clocks of the games: somewhere in 2017 to 2026.
constexpr int64_t kClockFrom = 1500000000;
constexpr int64_t kClockSpan = 300000000;

constexpr const char* kPlayAgain = "button/playAgain.png";
constexpr const char* kNewGame = "button/new-btn.png";
constexpr const char* kContinue = "button/continue-btn.png";
constexpr const char* kShopButton = "UI/market.png";
constexpr const char* kBackToMenu = "button/backMain.png";
constexpr const char* kSettingsButton = "button/shezhi.png";
constexpr const char* kBackButton = "button/back.png";

template <typename Layer>
Layer* layerIn(Scene& scene) {
  for (auto& c : scene.children())
    if (auto* v = dynamic_cast<Layer*>(c.get())) return v;
  return nullptr;
}
NewGameView* gameIn(Scene& scene) { return layerIn<NewGameView>(scene); }

// Whether a touch at the point would land on a button (menus take touches first). A menu
// shows only while every node above it is visible, so hidden subtrees are not searched.
bool onAButton(const Node& node, Vec2 p) {
  if (!node.isVisible()) return false;
  for (auto& c : node.children()) {
    if (!c->isVisible()) continue;
    if (auto* m = dynamic_cast<Menu*>(c.get()); m && m->isEnabled() && m->isShownOnScreen() && m->itemAt(p))
      return true;
    if (onAButton(*c, p)) return true;
  }
  return false;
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

void Bot::startGameClock() {
  // Drawn in any case, so that a given clock leaves the bot's own choices as they were.
  const int64_t drawn = kClockFrom + static_cast<int64_t>(draw() % kClockSpan);
  if (options_.wallClock)
    clock_.startBehindWallClock(options_.wallClockLead.value_or(kWallClockLead));
  else
    clock_.set(options_.clockAt.value_or(drawn));
}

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
  if (options_.skipGuide && !guide::isComplete(s.getInt(keys::kJiaocheng, 0)))
    s.setInt(keys::kJiaocheng, guide::kComplete);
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
      if (NewGameView* v = s ? gameIn(*s) : nullptr; v && v->counters().groupSize >= 2) ++current_.pops;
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
    current_.chestsBought = chestsPending_;
    current_.coinsSpent = chestCoinsPending_;
    chestsPending_ = 0;
    chestCoinsPending_ = 0;
  }
  switch (v->counters().gameState) {
    case Over:
      overStep(*scene, *v);
      break;
    case ShopOpen:
      shopStep(*v);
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
  int32_t step = stored(keys::kJiaocheng, 0);
  if (!guide::isComplete(step) && guideMenuStep(scene, step)) {
    nextAt_ = std::max(nextAt_, now() + kLookAgain);
    return;
  }
  if (MainActivity* menu = layerIn<MainActivity>(scene); menu && chestStep(scene, *menu)) return;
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
    current_.score = v.counters().finalScore;
    current_.rises = v.counters().riseCount;
    current_.gameSeconds = double(now() - gameStart_) / 60.0;
    current_.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
    games_.push_back(current_);
    if (onGameEnd_) onGameEnd_(current_);
    nextAt_ = now() + between(kResultMin, kResultMax);
    return;
  }
  if (finished()) return;
  // Back to the main menu when a chest is wanted; its new game starts the next one.
  if (MenuItem* back = wantsChest() ? findVisibleItemShowing(scene, kBackToMenu) : nullptr) {
    pressItem(*back);
  } else if (MenuItem* again = findVisibleItemShowing(scene, kPlayAgain)) {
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
  // One look at the game serves until the bot touches something.
  const PlayCounters seen = v.counters();
  if (seen.fallingCount > 0 || seen.touchActive) return;
  if (int32_t step = stored(keys::kJiaocheng, 0); !guide::isComplete(step) && guideGameStep(scene, v, step)) return;
  if (t - gameStart_ >= kGameFrameLimit) {
    current_.cutShort = true;
    return;
  }
  const Codes codes = v.codes();
  if (propPhase_ == PropPhase::Aiming) {
    propPhase_ = PropPhase::None;
    if (seen.bombArmed == 1)
      if (auto cell = bot::bestBombCell(codes))
        if (tapCells(scene, v, cell->cells, true)) {
          propPhase_ = PropPhase::Checking;
          checkAt_ = finger_.upAt + kCheckDelay;
          return;
        }
  }

  std::vector<double> noise(kCells / 2);
  for (double& n : noise) n = double(draw() % 1000) / 1000.0;
  // Below the danger height the bot waits for groups that earn coins; pairs and threes keep
  // the board low but earn nothing, and without coins the shop is no help.
  bool danger = bot::tallest(codes) >= kDangerHeight;
  if (!plan_ || plan_->codes() != codes) plan_.emplace(codes);
  auto pop = plan_->best(noise, danger ? 2 : kCoinGroup);
  bool popHelps = pop && bot::tallest(afterPop(codes, pop->cells)) < kDangerHeight;
  if (danger && !popHelps && tryProp(v)) return;
  if (pop && tapCells(scene, v, pop->cells, false)) return;
  nextAt_ = t + kLookAgain;
}

bool Bot::guideMenuStep(Scene& scene, int32_t step) {
  // The menu's step of the guide waits for the settings button, and the guide is then
  // complete; new game (step 0) is what the ordinary menu step presses anyway.
  if (guide::stepFor(step).where != guide::Where::MainMenu ||
      guide::awaitedIn(step, guide::Where::MainMenu) != guide::Event::SettingsOpened)
    return false;
  MenuItem* settings = findVisibleItemShowing(scene, kSettingsButton);
  if (settings) pressItem(*settings);
  return true;
}

bool Bot::guideGameStep(Scene& scene, NewGameView& v, int32_t step) {
  uint64_t t = now();
  // After a press the bot thinks as between taps; with nothing to press it looks again soon.
  auto thinkThen = [&](bool acted) {
    nextAt_ = std::max(nextAt_, acted ? finger_.upAt + between(kThinkMin, kThinkMax) : t + kLookAgain);
    return true;
  };
  // A prop button, whatever the prop's count: the guide's props are free.
  auto press = [&](Prop p) {
    pressProp(v, p);
    return thinkThen(finger_.down);
  };
  switch (guide::awaitedIn(step, guide::Where::Game)) {
    case guide::Event::GroupPopped: {
      // The first pop: the group that leaves the best board.
      std::vector<double> even(kCells / 2, 0.5);
      auto pop = bot::bestPop(v.codes(), even);
      bool tapped = pop && tapCells(scene, v, pop->cells, false);
      if (!tapped) nextAt_ = t + kLookAgain;
      return true;
    }
    case guide::Event::BombArmed:
      return press(Bomb);
    case guide::Event::BombBlasted:
      // The bomb armed, a tile to blow up; disarmed (a touch beside the tiles), the button again.
      if (v.counters().bombArmed == 1) {
        auto cell = bot::bestBombCell(v.codes());
        return thinkThen(cell && tapCells(scene, v, cell->cells, true));
      }
      return press(Bomb);
    case guide::Event::AirStruck:
      return press(Air);
    case guide::Event::IceUsed:
      return press(Ice);
    case guide::Event::BackPressed: {
      // The back button after the props, which also takes a game continued later in the guide
      // back to the menu's settings step.
      MenuItem* back = findVisibleItemShowing(scene, kBackButton);
      if (back) pressItem(*back);
      return thinkThen(back != nullptr);
    }
    default:
      return false;
  }
}

bool Bot::tryProp(NewGameView& v) {
  // With the allowance spent the prop buttons are gone.
  if (stored(keys::kDaojv, keys::kDaojvDefault) <= 0) return false;
  auto usable = [&](Prop p) { return propWorks_[p] && !(p == Ice && v.counters().frozen == 1); };
  auto owned = [&](Prop p) { return stored(offerFor(p).key, keys::kPropCountDefault); };
  for (Prop p : kDangerOrder) {
    if (!usable(p) || owned(p) <= 0) continue;
    prop_ = p;
    propCountBefore_ = owned(p);
    pressProp(v, p);
    propPhase_ = p == Bomb ? PropPhase::Arming : PropPhase::Checking;
    checkAt_ = finger_.upAt + kCheckDelay;
    return true;
  }
  // None is owned: a used-up prop's button opens the shop, where the bot buys it.
  // Both shops stay shut until the first-play guide is done.
  if (!shopWorks_ || !guide::isComplete(stored(keys::kJiaocheng, 0))) return false;
  int32_t coins = stored(keys::kJinb, keys::kJinbDefault);
  for (Prop p : kBuyOrder) {
    if (!usable(p) || owned(p) > 0 || coins < offerFor(p).price) continue;
    shopWant_ = p;
    pressProp(v, p);
    shopPhase_ = ShopPhase::Opening;
    checkAt_ = finger_.upAt + kCheckDelay;
    return true;
  }
  return false;
}

void Bot::pressProp(NewGameView& v, Prop p) {
  if (Node* panel = v.controlPanel()) touch(panel->convertToWorldSpace(kPropButtonPlaces[p].at), false);
}

void Bot::checkProp(NewGameView& v) {
  if (propPhase_ == PropPhase::Arming) {
    if (v.counters().bombArmed == 1) {
      propPhase_ = PropPhase::Aiming;
      nextAt_ = now() + between(kThinkMin, kThinkMax);
      return;
    }
    propWorks_[Bomb] = false;
  } else if (stored(offerFor(prop_).key, keys::kPropCountDefault) < propCountBefore_) {
    ++current_.propsUsed;
    if (prop_ == Bomb) ++current_.pops;
  } else {
    propWorks_[prop_] = false;
  }
  if (!propWorks_[prop_])
    director_.log().write(std::string("bot: the ") + kProps[prop_].name + " button changes nothing; leaving it alone");
  propPhase_ = PropPhase::None;
}

void Bot::shopStep(NewGameView& v) {
  Node* panel = v.getChildByTag(kTagShopPanel);
  if (!panel) return;
  auto owned = [&] { return stored(offerFor(shopWant_).key, keys::kPropCountDefault); };
  int32_t coins = stored(keys::kJinb, keys::kJinbDefault);
  if (shopPhase_ == ShopPhase::Opening) {
    shopCountBefore_ = owned();
    coinsBefore_ = coins;
    touch(panel->convertToWorldSpace(kGameSceneShop.buyButtonsAt[static_cast<int>(kProps[shopWant_].onSale)]), false);
    shopPhase_ = ShopPhase::Closing;
    return;
  }
  if (shopPhase_ == ShopPhase::Closing && owned() > shopCountBefore_) {
    ++current_.propsBought;
    current_.coinsSpent += coinsBefore_ - coins;
  }
  // Bought, or a shop the bot did not mean to open: close it.
  touch(panel->convertToWorldSpace(kShopCloseAt), false);
  shopPhase_ = ShopPhase::None;
}

bool Bot::wantsChest() const {
  return chestWorks_ && guide::isComplete(stored(keys::kJiaocheng, 0)) && stored(keys::kZhuangtai, 0) == 0 &&
         stored(keys::kJinb, keys::kJinbDefault) >= shop::kChestPrice + kCoinReserve;
}

bool Bot::chestStep(Scene& scene, MainActivity& menu) {
  Node* panel = menu.getChildByTag(menu::kTagShopPanel);
  int32_t coins = stored(keys::kJinb, keys::kJinbDefault);
  switch (chestPhase_) {
    case ChestPhase::None: {
      // The shop button works only while the menu takes input.
      if (panel || menu.isMenuActive() != 1 || !wantsChest()) return false;
      MenuItem* button = findVisibleItemShowing(scene, kShopButton);
      if (!button) return false;
      pressItem(*button);
      chestPhase_ = ChestPhase::Opening;
      return true;
    }
    case ChestPhase::Opening:
      if (!panel) {
        chestWorks_ = false;
        chestPhase_ = ChestPhase::None;
        director_.log().write("bot: the main menu's shop button opens nothing; no chests in this run");
        return false;
      }
      coinsBefore_ = coins;
      touch(panel->convertToWorldSpace(kMainMenuShop.firstButtonAt), false);
      chestPhase_ = ChestPhase::Buying;
      return true;
    case ChestPhase::Buying:
      if (coins < coinsBefore_) {
        ++chestsPending_;
        chestCoinsPending_ += coinsBefore_ - coins;
      } else {
        chestWorks_ = false;
        director_.log().write("bot: the chest's button buys nothing; no chests in this run");
      }
      if (panel) touch(panel->convertToWorldSpace(kShopCloseAt), false);
      chestPhase_ = ChestPhase::None;
      return true;
  }
  return false;
}

void Bot::touch(Vec2 at, bool onBoard) {
  uint64_t t = now();
  director_.touchDown(1, at);
  finger_ = {true, onBoard, at, t, t + static_cast<uint64_t>(between(kHoldMin, kHoldMax))};
}

void Bot::pressItem(MenuItem& item) { touch(worldCentreOf(item), false); }

bool Bot::tapCells(Scene& scene, NewGameView& v, const std::vector<int>& cells, bool firstOnly) {
  for (int cell : cells) {
    if (std::optional<Vec2> tile = v.tileOnScreen(cell)) {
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
  int bought = 0, chests = 0;
  int64_t spent = 0;
  for (const auto& g : games) {
    bought += g.propsBought;
    chests += g.chestsBought;
    spent += g.coinsSpent;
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
                "chests bought %d; coins spent %lld; simulated %.1f s in %.2f s wall (%.0fx real time)",
                n, mean, median, n ? scores.back() : 0, n ? length / n : 0.0, bought, chests,
                static_cast<long long>(spent), simulatedSeconds, wallSeconds,
                wallSeconds > 0 ? simulatedSeconds / wallSeconds : 0.0);
  return line;
}

}  // namespace pobbly
