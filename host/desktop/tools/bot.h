// A bot that plays whole games through the same touches a player makes. On an installation
// whose first-play guide is not finished it first goes through the guide as a player does
// (new game, a pop, the bomb and its tile, the air strike, the ice, the back button, the
// settings button); then it starts from the main menu (continue while a game is saved,
// otherwise new game), then taps at the centres
// of tiles, presses of the prop buttons, of the shop's buttons and of "play again" on the
// result panel. Each frame it looks at the screen, and when the board takes touches it picks
// a good group (bot_planner.h), taps it and waits like a quick player; while the stack is
// low it waits for groups big enough to earn coins. When the stack nears the top it uses a
// prop while the game's allowance lasts; a prop button that changes nothing when pressed is
// left alone for the rest of the run.
//
// Shopping: when the stack nears the top and the props it would use are used up, it presses
// a used-up prop's button, which opens the game screen's shop, buys that prop if the coins
// suffice, closes the shop and uses the prop. The shop stops the rows while it is open, so
// buying at the moment of need costs no time and no coins go on props it never uses. Between
// games, when it holds no bonus status and its coins cover a chest with enough left to buy
// its dearest prop, it goes back to the main menu and buys a treasure chest there.
//
// Its seed drives its own choices and the wall clock it sets for each game, so a run with one
// seed plays the same games every time (against a rank server the games read the real wall
// clock instead, and their boards differ from run to run).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "host/desktop/tools/bot_planner.h"

namespace pobbly {

class Director;
class MainActivity;
class MenuItem;
class NewGameView;
class Node;
class Scene;
class SettableClock;

struct BotOptions {
  int games = 1;
  uint64_t seed = 1;
  // The first-play guide counts as finished before the launch, as it did for a player who has
  // been through it; otherwise the bot plays through the guide first.
  bool skipGuide = false;
  // Every game's wall clock starts here (then runs on with game time), in place of one drawn
  // from the seed: games against a real rank server, whose time window it must fit.
  std::optional<int64_t> clockAt;
  // Each game's clock starts from the real wall clock, kWallClockLead behind it, and runs on
  // with game time but never past it, in place of the seed's clock: runs against a real rank
  // server, which refuses time stamps more than 300 s from its own time (a game of minutes
  // played in a fraction of a second would otherwise end far ahead of it).
  bool wallClock = false;
  // How far behind the wall clock a wallClock game starts: Bot::kWallClockLead unless given. A
  // server that requires tickets takes a start clock only within seconds of its own time.
  std::optional<int64_t> wallClockLead;
};

struct BotGame {
  int number = 0;     // 1-based
  int64_t clock = 0;  // the wall clock the game started with
  int32_t score = 0;  // the final score
  int pops = 0;       // group pops and bomb blasts
  int rises = 0;
  int propsUsed = 0;
  int propsBought = 0;     // in the game screen's shop
  int chestsBought = 0;    // in the main menu's shop, before this game
  int32_t coinsSpent = 0;  // on both, as the balance fell at each purchase
  double gameSeconds = 0;  // from the game screen to the game's end, in game time
  double wallSeconds = 0;
  bool cutShort = false;  // the bot stopped playing at its time limit
};

class Bot {
 public:
  static constexpr int kPropCount = 3;
  enum Prop { Bomb = 0, Air = 1, Ice = 2 };  // the order of the prop buttons
  // A game that lasts this long is left to end: the bot stops tapping.
  static constexpr uint64_t kGameFrameLimit = 60ull * 60 * 60;
  // With wallClock: how far behind the real clock each game starts, so that its first minutes
  // of game time read distinct seconds.
  static constexpr int64_t kWallClockLead = 290;

  Bot(Director& director, SettableClock& clock, BotOptions options);
  // The device identifier of a bot run in a fresh world: 32 hex characters made from the seed.
  static std::string deviceIdFor(uint64_t seed);

  // Before the launch: a store without a leaderboard name gets one, with skipGuide the guide
  // counts as finished, and the clock is set for the first game.
  void prepare();
  // Looks at the screen and queues the input for the coming step; call before every step.
  void act();
  bool finished() const { return static_cast<int>(games_.size()) >= options_.games; }
  const std::vector<BotGame>& games() const { return games_; }
  // Called as each game ends.
  void onGameEnd(std::function<void(const BotGame&)> f) { onGameEnd_ = std::move(f); }
  bool propWorks(Prop p) const { return propWorks_[p]; }

  // One line per game, and the summary of a run.
  static std::string describe(const BotGame& g);
  static std::string summary(const std::vector<BotGame>& games, double simulatedSeconds, double wallSeconds);

 private:
  enum class PropPhase { None, Arming, Aiming, Checking };
  enum class ShopPhase { None, Opening, Closing };
  enum class ChestPhase { None, Opening, Buying };

  uint64_t draw();
  int between(int lo, int hi);  // inclusive
  uint64_t now() const;
  void startGameClock();

  void menuStep(Scene& scene);
  // The chest's part of a main menu visit; false when it has nothing (more) to do there.
  bool chestStep(Scene& scene, MainActivity& menu);
  bool wantsChest() const;
  // While the first-play guide is not finished: its expected action at the step, as a player
  // makes it. False when the step has none in this scene (the bot plays on as usual).
  bool guideMenuStep(Scene& scene, int32_t step);
  bool guideGameStep(Scene& scene, NewGameView& v, int32_t step);
  void overStep(Scene& scene, NewGameView& v);
  void playStep(Scene& scene, NewGameView& v);
  void shopStep(NewGameView& v);
  bool tryProp(NewGameView& v);
  // Presses a prop button by its place on the control panel.
  void pressProp(NewGameView& v, Prop p);
  void checkProp(NewGameView& v);

  // Touches: a finger down now, lifted after a short hold.
  void touch(Vec2 at, bool onBoard);
  void pressItem(MenuItem& item);
  // Taps the first of the cells whose centre no button covers; false when none is free.
  bool tapCells(Scene& scene, NewGameView& v, const std::vector<int>& cells, bool firstOnly);
  int32_t stored(const char* key, int32_t def) const;

  Director& director_;
  SettableClock& clock_;
  BotOptions options_;
  uint64_t rng_;
  std::function<void(const BotGame&)> onGameEnd_;
  std::vector<BotGame> games_;

  uint64_t nextAt_ = 0;  // no new decision before this frame
  // The scored pops of the board last looked at, kept while its tiles stay the same.
  std::optional<bot::PopPlan> plan_;
  struct Finger {
    bool down = false;
    bool onBoard = false;
    Vec2 at;
    uint64_t downAt = 0;
    uint64_t upAt = 0;
  } finger_;

  std::weak_ptr<Node> gameLayer_;
  BotGame current_;
  bool recorded_ = true;
  uint64_t gameStart_ = 0;
  std::chrono::steady_clock::time_point wallStart_;

  PropPhase propPhase_ = PropPhase::None;
  Prop prop_ = Bomb;
  int32_t propCountBefore_ = 0;
  uint64_t checkAt_ = 0;
  bool propWorks_[kPropCount] = {true, true, true};

  ShopPhase shopPhase_ = ShopPhase::None;
  Prop shopWant_ = Bomb;
  int32_t shopCountBefore_ = 0;  // the wanted prop's count when its buy button was pressed
  int32_t coinsBefore_ = 0;      // the balance then (also for the chest)
  bool shopWorks_ = true;

  ChestPhase chestPhase_ = ChestPhase::None;
  bool chestWorks_ = true;
  int chestsPending_ = 0;  // bought in the main menu, counted with the game that follows
  int32_t chestCoinsPending_ = 0;
};

}  // namespace pobbly
