// The rank board of the main menu: the loading box while the rank query is under way, then the
// network-error box or the scrolling top ten with the player's own panel below it.
#include <string>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/animation.h"
#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "engine/render/text_label.h"
#include "engine/services/http_client.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "engine/ui/scroll_view.h"
#include "game/guide/guide_steps.h"
#include "game/menu/main_activity.h"
#include "game/menu/rank_board_constants.h"
#include "game/rank/rank_protocol.h"
#include "game/scene_kit/game_services.h"
#include "game/scene_kit/widgets.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace rankboard;

namespace {

// A child sprite of parent at the position; nothing when the picture is missing.
Sprite* addChildSprite(Director& d, Node& parent, const char* path, Vec2 at, Vec2 anchor = {0.5f, 0.5f},
                       float scale = 1) {
  auto s = Sprite::create(d, path);
  if (!s) return nullptr;
  s->setPosition(at);
  s->setAnchorPoint(anchor);
  s->setScale(scale);
  // The parent's child list takes over the shared pointer, so callers get a bare one, good only
  // while the sprite stays in the tree. RankCallback uses it at once to start the spinner and does
  // not keep it.
  Sprite* raw = s.get();
  parent.addChild(std::move(s));
  return raw;
}

void addText(Director& d, Node& parent, const std::string& text, Vec2 at, Vec2 anchor = {0.5f, 0.5f},
             Color4 color = {255, 255, 255, 255}) {
  auto label = TextLabel::create(d, text, kFont, kFontSize);
  if (!label) return;
  label->setColor(color);
  label->setPosition(at);
  label->setAnchorPoint(anchor);
  parent.addChild(std::move(label));
}

// A button on a menu of its own at (0, 0) on the parent.
void addButton(Director& d, Node& parent, const char* normal, const char* pressed, Vec2 at,
               std::function<void()> action) {
  auto menu = Menu::create(d, {imageButton(d, normal, pressed, at, std::move(action))});
  menu->setPosition(0, 0);
  parent.addChild(menu);
}

}  // namespace

// Runs the board's opening: it closes the menu's gate, puts up the loading box and sends the
// query. HttpCallback later swaps the box for the board or the error box, and the gate stays shut
// until GuanbiRank or WangluoYes sets menuActive back to 1.
void MainActivity::RankCallback() {
  if (menuActive == 0 ||
      !guide::letsThrough(director_.settings().getInt(keys::kJiaocheng, 0), guide::Control::MenuShopAndRank))
    return;
  // Set before the query goes out, so a second press while the loading box is up stops at the test
  // above instead of sending another query.
  menuActive = 0;
  playSoundEffect("music/click.mp3");

  auto loading = Layer::create(director_);
  loading->setPosition(0, 0);
  addChildSprite(director_, *loading, kLoadingFrameImage, kBoxAt);
  if (Sprite* spinner = addChildSprite(director_, *loading, kSpinnerFrames[0], kBoxAt, {0.5f, 0.5f}, kSpinnerScale)) {
    Animation turn = Animation::fromFiles(director_, {kSpinnerFrames[0], kSpinnerFrames[1]}, kSpinnerFrameSeconds);
    // Two frames of 0.1 s, so a full turn takes 0.2 s. With no frames loaded the spinner simply
    // stands still.
    if (!turn.frames.empty()) spinner->runAction(RepeatForever::create(Animate::create(turn)));
  }
  // Added under its tag before the query is sent, since HttpCallback finds the box by that tag
  // alone.
  addChild(loading, kZLoading, kTagLoading);
  HttpJsonRank();
}

void MainActivity::HttpJsonRank() {
  // The place is forgotten before each query, so a place from an earlier reply cannot outlive a
  // new one. The entries are not cleared here and keep their values until a reply fills them.
  myRank = 0;
  const std::string imei = rank::textOrEmpty(getImei().get());
  const std::string t = rank::textOrEmpty(getTime().get());
  const std::string sign = rank::textOrEmpty(getSign().get());
  // The callback captures a bare this; the weak handle passed beside it does not keep the menu
  // alive.
  director_.http().send({rank::rankQueryUrl(gameServices(director_).rankServer, imei, t, sign), rank::kRequestTag, {}},
                        weak_from_this(), [this](const HttpResponse& r) { HttpCallback(r); });
}

// Takes down the loading box first, whatever the outcome, then shows exactly one of the two
// results.
void MainActivity::HttpCallback(const HttpResponse& response) {
  removeChildByTag(kTagLoading, true);
  // A reply that is not the server's (no marker, JSON that does not parse) is as good as none:
  // the player sees the network-error box rather than a board of stale rows.
  rank::ReplyProblem problem = rank::ReplyProblem::None;
  // The body is read only when the request succeeded. After a failed request problem is still
  // None, which is why the test below asks for both conditions.
  if (response.succeeded) problem = rank::readRankReply(response.body, rankEntries, myRank);
  if (!response.succeeded || problem != rank::ReplyProblem::None) {
    director_.log().write(std::string("rank query failed: ") +
                          (response.succeeded ? rank::problemText(problem) : response.error));
    showNetworkError();
    return;
  }
  showBoard();
}

void MainActivity::showNetworkError() {
  Sprite* box = addSprite(kNetworkErrorImage, kBoxAt, kZNetworkError);
  if (!box) return;
  // WangluoYes removes the box by this tag; its OK button is a child of the box and goes with it.
  box->setTag(kTagNetworkError);
  addButton(director_, *box, "button/yyy1.png", "button/yyy2.png", kNetworkErrorOkAt, [this] { WangluoYes(); });
}

// Builds the board as three separate children of the menu layer: background, player panel and
// scrolling list. GuanbiRank has to remove each by its own tag. A missing background or panel
// picture leaves out just that part.
void MainActivity::showBoard() {
  auto& settings = director_.settings();
  if (Sprite* bg = addSprite(kBoardImage, kBoardAt, kZBoard)) {
    bg->setTag(kTagBoard);
    addButton(director_, *bg, kCloseImage, kCloseImage, kCloseAt, [this] { GuanbiRank(); });
  }
  if (Sprite* panel = addSprite(kPlayerPanelImage, kPlayerPanelAt, kZPlayerPanel)) {
    panel->setTag(kTagPlayerPanel);
    // Without a place (myRank 0) playerMedal gives null and the panel has no medal.
    if (const char* medal = playerMedal(myRank)) addChildSprite(director_, *panel, medal, kMedalAt);
    addChildSprite(director_, *panel, kAvatarImage, kAvatarAt);
    addText(director_, *panel, settings.getString(keys::kName, "Jim"), kPlayerNameAt);
    if (myRank > 2) addText(director_, *panel, std::to_string(myRank), kPlayerPlaceAt, {0, 0});
    // The player's best comes from the local store, not from the reply, so it can differ from the
    // score listed in the rows.
    addText(director_, *panel, std::to_string(settings.getInt(keys::kMaxNum, 0)), kPlayerBestAt);
  }

  auto content = Layer::create(director_);
  content->setAnchorPoint({0, 0});
  content->setPosition(0, 0);
  content->setContentSize(kContentSize);
  for (int p = 1; p <= rank::kEntries; ++p) {
    // A row's height comes from p, not from the rows already added, so a skipped one leaves a gap
    // and the rest keep their places. Place 1 sits at y 860 and place 10 at 860 - 77 * 9 = 167,
    // both within the 900-high content.
    auto row = Sprite::create(director_, kRowImage);
    if (!row) continue;
    row->setScale(kRowScale);
    row->setPosition(kRowX, kFirstRowY - kRowPitch * static_cast<float>(p - 1));
    addChildSprite(director_, *row, rowMedal(p), kMedalAt);
    // Places 1 to 3 show the medal alone, 4 to 9 add one digit from the atlas, and 10 has a
    // picture of its own.
    if (p >= 4 && p <= 9) {
      if (auto number = LabelAtlas::create(director_, std::to_string(p), kPlaceDigits, kPlaceDigitWidth,
                                           kPlaceDigitHeight, '0')) {
        number->setScale(kPlaceDigitScale);
        number->setPosition(kPlaceDigitAt);
        row->addChild(number);
      }
    } else if (p == 10) {
      addChildSprite(director_, *row, kTenthImage, kTenthAt, {0, 0}, kTenthScale);
    }
    // Places count from 1 and the entries from 0, hence p - 1. An entry no reply has filled yet
    // shows an empty name and 0.
    addText(director_, *row, rankEntries.names[p - 1], kRowNameAt, {0.5f, 0.5f}, kRowTextColor);
    addText(director_, *row, std::to_string(rankEntries.scores[p - 1]), kRowScoreAt, {0.5f, 0.5f}, kRowTextColor);
    content->addChild(row);
  }

  auto view = ScrollView::create(director_, kViewSize);
  view->setPosition(kViewAt);
  addChild(view, kZView, kTagView);
  view->setBounceable(false);
  view->setDirection(ScrollDirection::Vertical);
  view->setContainer(content);
  view->setContentSize(kContentSize);
  // Clamped to the range (-400 to 0): the list opens at its top, place 1 uppermost.
  view->setContentOffset(kOpeningOffset);
  view->setTouchEnabled(true, kScrollViewTouchPriority, false);
  view->setDelegate(this);
}

void MainActivity::GuanbiRank() {
  menuActive = 1;
  playSoundEffect("music/click.mp3");
  removeChildByTag(kTagBoard, true);
  removeChildByTag(kTagView, true);
  // This is the rank board's tag, 1124. The menu's constants use the same name for the coin
  // panel's tag, 101, which must stay on the screen.
  removeChildByTag(kTagPlayerPanel, true);
}

void MainActivity::WangluoYes() {
  playSoundEffect("music/click.mp3");
  removeChildByTag(kTagNetworkError, true);
  menuActive = 1;
}

}  // namespace pobbly
