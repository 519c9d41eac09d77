// The game screen and the three-two-one countdown into play.
#include <iterator>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/animation.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/services/audio.h"
#include "engine/services/settings_store.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "game/scene_kit/widgets.h"
#include "game/play/new_game_view.h"
#include "game/scene_kit/sound_switches.h"
#include "game/guide/blinking_cells.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

// Builds the game screen as a tree of nodes and runs the countdown that leads into play. InitView
// resets the state and adds the backdrop, control panel, shade and two tile batches, while
// buildControls fills the panel with menus and with numbers read from the settings.
// OpeningAnimation then starts a chain in which each picture's last action calls
// countdownStepEnded, which shows the next picture or calls StartGame. StartGame relies on what is
// set up here: it removes the shade by its tag, uses the waiting row and slides the board
// container into place.
void NewGameView::InitView() {
  director_.audio().stopBackgroundMusic();
  playBackgroundMusic("music/musicbg.mp3", true);

  setGameState(Starting);
  superProgress = superCount = finalScore = 0;
  riseCount = fallingCount = pendingCoins = 0;
  bombArmed = frozen = touchActive = nameEntryOpen = false;
  groupSize = 0;

  addSprite("UI/gamebroad.png", kBackdropAt, kZBackdrop);
  if (Sprite* frame = addSprite("UI/kuang.png", kBoardFrameAt, kZBoardFrame)) frame->setTag(kTagBoardFrame);
  addSprite("UI/xiaoyy.png", kBoardShadowAt, kZDecoration);
  if (Sprite* panel = addSprite("UI/bottom.png", kControlPanelAt, kZControlPanel)) {
    panel->setTag(kTagControlPanel);
    buildControls(panel);
  }
  addShade(*this, kZShade, kTagShade);

  auto rowBatch = SpriteBatch::create(director_, kTileSheet, kTileBatchCapacity);
  auto board = SpriteBatch::create(director_, kTileSheet, kTileBatchCapacity);
  if (rowBatch) {
    // Only a raw pointer is kept; the scene's child list is what keeps the batch alive once the
    // local shared pointer is gone.
    waitingRowBatch = rowBatch.get();
    addChild(rowBatch, kZWaitingRow);
  }
  if (board) {
    // Row 0 has its centre at -555 in the container, so it starts at y = -485 on the screen;
    // StartGame's move of 742 brings it to y = 257.
    board->setPosition(kBoardStart);
    boardContainer = board.get();
    if (guide::stepFor(guideStep()).boardAboveShade) {
      addSprite("UI/yingying1.png", kGuideShadeAt, kZGuideOverlay);
      addChild(board, kZBoardGuided);
    } else {
      addChild(board, kZBoard);
    }
  }
  // The waiting row must exist before play: for a new game StartGame passes its codes to
  // firstBoard as one of the board's rows, then calls this again.
  addUpExpression();
}

namespace {

// What each prop button does and counts, in the order of kPropButtonPlaces.
struct PropButton {
  void (NewGameView::*op)();
  const char* key;
};
// Entry i is paired with place i, so a new or moved button needs the same change in both tables.
constexpr PropButton kPropButtons[] = {
    {&NewGameView::BombCallback, keys::kBombCount},
    {&NewGameView::AirBombCall, keys::kAirCount},
    {&NewGameView::IceCallback, keys::kFreezeCount},
};
// This compares lengths only; entries in a different order would still compile and put a handler
// under another button's picture.
static_assert(std::size(kPropButtons) == std::size(kPropButtonPlaces));

}  // namespace

void NewGameView::buildControls(Node* panel) {
  auto& settings = director_.settings();
  auto place = [&](const char* image, Vec2 at, int z, float scale) {
    if (auto s = Sprite::create(director_, image)) {
      s->setPosition(at);
      s->setScale(scale);
      panel->addChild(s, z);
    }
  };
  // The tag is how refreshNumber later finds a score or count in this panel.
  auto number = [&](int value, Vec2 at, int z, int tag, float scale) {
    if (auto n = makeNumber(value, scale)) {
      n->setPosition(at);
      panel->addChild(n, z, tag);
    }
  };
  auto image = [&](const char* normal, const char* pressed, Vec2 at, float scale, std::function<void(MenuItem*)> cb) {
    auto item = MenuItemImage::create(director_, normal, pressed, std::move(cb));
    if (item) {
      item->setPosition(at);
      item->setScale(scale);
    }
    return item;
  };
  // The lambda copies op, since the press comes long after this parameter is gone.
  auto toggle = [&](const char* on, const char* off, bool isOn, Vec2 at, void (NewGameView::*op)()) {
    auto t = makeSoundSwitch(director_, on, off, isOn, [this, op](MenuItem*) { (this->*op)(); });
    if (t) {
      t->setPosition(at);
      t->setScale(0.7f);
    }
    return t;
  };

  // Menu A: the two switches and the back button.
  place("UI/musicKuang.png", kSwitchesFrameAt, 0, 1);
  std::vector<std::shared_ptr<MenuItem>> menuA;
  // Drops items whose pictures could not be made, so that no menu receives a null entry.
  auto keep = [](std::vector<std::shared_ptr<MenuItem>>& v, std::shared_ptr<MenuItem> i) {
    if (i) v.push_back(std::move(i));
  };
  keep(menuA, toggle("button/sound.png", "button/sound-off.png", settings.getBool(keys::kSoundisOpen, true),
                     kSoundSwitchAt, &NewGameView::EffectsCallback));
  keep(menuA, toggle("button/music.png", "button/music-off.png", settings.getBool(keys::kMusicisOpen, true),
                     kMusicSwitchAt, &NewGameView::MusicCallback));
  keep(menuA,
       image("button/back.png", "button/back1.png", kBackButtonAt, 0.8f, [this](MenuItem*) { BackButtonCallback(); }));
  auto a = Menu::create(director_, menuA);
  // At 0, 0 the menu adds no offset, so its items can use the panel's own coordinates.
  a->setPosition(0, 0);
  panel->addChild(a, 0);

  // Menu B: the three blinking prop buttons, their times signs and counts.
  std::vector<std::shared_ptr<MenuItem>> menuB;
  for (size_t i = 0; i < std::size(kPropButtons); ++i) {
    const PropButtonPlace& b = kPropButtonPlaces[i];
    auto normal = blinkingCells(director_, kPropButtonSheet, b.normalCell, b.blinkCells[0], b.blinkCells[1]);
    auto pressed = Sprite::createWithRect(director_, kPropButtonSheet, buttonCell(b.pressedCell));
    auto op = kPropButtons[i].op;
    if (auto item =
            MenuItemSprite::create(director_, normal, pressed, nullptr, [this, op](MenuItem*) { (this->*op)(); })) {
      item->setPosition(b.at);
      item->setScale(0.9f);
      menuB.push_back(item);
    }
    place("UI/x.png", b.timesSign, 1, 1);
    // Uses the same default as the prop handlers, so the number shown agrees with the count they
    // test before anything is saved.
    number(settings.getInt(kPropButtons[i].key, keys::kPropCountDefault), b.countAt, 1, b.countTag, kCountLabelScale);
  }

  place("UI/JinBKuang.png", kCoinFrameAt, 1, 0.65f);
  place("UI/JinB.png", kCoinIconAt, 1, 0.75f);
  number(settings.getInt(keys::kJinb, keys::kJinbDefault), kCoinLabelAt, kZCoinLabel, kTagCoinBalance,
         kCountLabelScale);
  std::vector<std::shared_ptr<MenuItem>> menuC;
  keep(menuC,
       image("UI/market.png", "UI/market1.png", kShopButtonAt, 0.75f, [this](MenuItem*) { ShangChengCallback(); }));
  place("UI/JJJJ.png", kPropsFrameAt, 0, 1);
  auto b = Menu::create(director_, menuB);
  b->setPosition(0, 0);
  panel->addChild(b, 1, kTagPropMenu);
  auto c = Menu::create(director_, menuC);
  c->setPosition(0, 0);
  panel->addChild(c, 1);

  place("UI/ScoreKuang.png", kScoreFrameAt, 0, 0.7f);
  number(settings.getInt(keys::kDangqian, 0), kScoreLabelAt, 0, kTagScoreLabel, kScoreLabelScale);
  place("UI/maxScore.png", kBestScoreTitleAt, 0, 0.9f);
  // Without a tag this number cannot be looked up for a refresh as the score and prop counts are.
  number(settings.getInt(keys::kMaxNum, 0), kBestScoreLabelAt, 0, kNoTag, 0.75f);
}

void NewGameView::OpeningAnimation() { showCountdownStep(0); }

// Each step lasts 0.2 + 0.3 + 0.2 = 0.7 s, so the four pictures take about 2.8 s; step must be a
// valid index into kCountdown.
void NewGameView::showCountdownStep(size_t step) {
  const CountdownStep& shown = kCountdown[step];
  if (shown.sound) playSoundEffect(shown.sound);
  std::shared_ptr<Node> picture = Sprite::create(director_, shown.picture);
  // A missing picture must not stop the countdown: an empty node keeps its timing.
  if (!picture) picture = Node::create(director_);
  picture->setPosition(kCountdownAt);
  addChild(picture, kZCountdown);
  // The callback belongs to the picture's own action, so capturing the shared pointer would make
  // the picture keep itself alive.
  Node* raw = picture.get();
  picture->runAction(
      Sequence::create({FadeIn::create(kCountdownFadeInSeconds), ScaleTo::create(kCountdownGrowSeconds, 1.0f),
                        FadeOut::create(kCountdownFadeOutSeconds),
                        CallFunc::create([this, raw, step] { countdownStepEnded(raw, step); }, "countdown")}));
}

void NewGameView::countdownStepEnded(Node* picture, size_t step) {
  removeChild(picture, true);
  // With four pictures, steps 0 to 2 lead to the next one and step 3 starts the game.
  if (step + 1 < std::size(kCountdown))
    showCountdownStep(step + 1);
  else
    StartGame();
}

}  // namespace pobbly
