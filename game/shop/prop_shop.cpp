/*
 * Runs the shop from opening to closing: the host's gate is asked, the panel is built from the
 * stored counts and status, and its buttons lead to a prop purchase, the chest or the close.
 * Coins, counts and status live in the settings store and are read again at each press. The panel
 * is not held as a member but found by its layout tag, so code after the build must cope with its
 * absence.
 */
#include "game/shop/prop_shop.h"

#include <string>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "engine/services/clock.h"
#include "engine/services/settings_store.h"
#include "engine/ui/menu.h"
#include "game/rules/scoring.h"
#include "game/scene_kit/basic_activity.h"
#include "game/scene_kit/screen_places.h"
#include "game/scene_kit/widgets.h"
#include "game/shop/bonus_status.h"
#include "game/store/keys.h"

namespace pobbly {

namespace {

constexpr Vec2 kPanelAt = kScreenCentre;
constexpr int kZPanel = 1000;
constexpr float kFadeInSeconds = 0.3f;
constexpr int kTagStatusPicture = 105;
constexpr float kCountScale = 0.75f;
// The chest puts every status it draws here, whatever the opening does with status 5.
constexpr Vec2 kDrawnStatusAt{195, 435};

// The shop's counts use the white digit strip.
std::shared_ptr<Node> countLabel(Director& d, int32_t value) {
  std::shared_ptr<Node> label = LabelAtlas::create(d, std::to_string(value), "UI/numberbai.png", 28, 50, '0');
  if (!label) return nullptr;
  label->setAnchorPoint({0.5f, 0.5f});
  label->setScale(kCountScale);
  return label;
}

}  // namespace

Node* PropShop::panel() const { return host_.layer().getChildByTag(layout_.panelTag); }

void PropShop::open() {
  // The gate comes before any effect, so a refused opening makes no sound and leaves the host
  // untold.
  if (!host_.shopMayOpen()) return;
  host_.shopOpened();
  host_.layer().playSoundEffect("music/click.mp3");
  build();
}

void PropShop::build() {
  BasicActivity& layer = host_.layer();
  Director& d = layer.director();
  auto& settings = d.settings();
  auto panel = Sprite::create(d, "UI/shangcheng.png");
  if (!panel) return;
  panel->setPosition(kPanelAt);

  // Without the chest, the same picture serves both states and the callback is empty, so a press
  // changes nothing.
  std::shared_ptr<MenuItem> first =
      layout_.sellsChest ? imageButton(d, "button/buyButton.png", "button/buyButton1.png", layout_.firstButtonAt, this,
                                       &PropShop::BUYRandom)
                         : imageButton(d, "button/nobuy.png", "button/nobuy.png", layout_.firstButtonAt, [] {});
  // The enum value indexes the layout's places, so Prop's order and buyButtonsAt must change
  // together.
  auto buyButton = [&](Prop prop, void (PropShop::*op)()) {
    return imageButton(d, "button/buyButton.png", "button/buyButton1.png", layout_.buyButtonsAt[static_cast<int>(prop)],
                       this, op);
  };
  auto menu = Menu::create(
      d, {first, buyButton(Prop::Ice, &PropShop::BuyIceCallback), buyButton(Prop::Bomb, &PropShop::BUYBombCallback),
          buyButton(Prop::AirStrike, &PropShop::BUYAirCallback),
          imageButton(d, "button/guanbi.png", "button/guanbi.png", kShopCloseAt, this, &PropShop::close)});
  menu->setPosition(0, 0);
  panel->addChild(menu);

  for (const PropOffer& offer : kPropOffers) {
    if (auto label = countLabel(d, settings.getInt(offer.key, keys::kPropCountDefault))) {
      label->setPosition(offer.countAt);
      panel->addChild(label, 0, offer.countTag);
    }
  }
  int32_t status = settings.getInt(keys::kZhuangtai, 0);
  // Only the opening picks between two places: status 5 goes to doubleStatusAt, the others to
  // statusAt. Status 0 has no picture, so its place does not matter.
  showStatus(*panel, status, status == game::kDoubleCoinsStatus ? layout_.doubleStatusAt : layout_.statusAt);

  // The fade starts from full transparency; without this the panel would show opaque before the
  // action's first step.
  panel->setOpacity(0);
  panel->runAction(FadeIn::create(kFadeInSeconds));
  layer.addChild(std::move(panel), kZPanel, layout_.panelTag);
}

void PropShop::showStatus(Node& panel, int32_t status, Vec2 at) {
  // The old picture goes before the lookup, so at most one is on the panel and a status without a
  // picture leaves the place blank.
  panel.removeChildByTag(kTagStatusPicture, true);
  const char* picture = shop::statusPicture(status);
  if (!picture) return;
  if (auto sprite = Sprite::create(host_.layer().director(), picture)) {
    sprite->setPosition(at);
    panel.addChild(std::move(sprite), 0, kTagStatusPicture);
  }
}

void PropShop::close() {
  host_.layer().playSoundEffect("music/click.mp3");
  host_.layer().removeChildByTag(layout_.panelTag, true);
  host_.shopClosed();
}

void PropShop::buy(Prop prop) {
  const PropOffer& offer = offerOf(prop);
  BasicActivity& layer = host_.layer();
  auto& settings = layer.director().settings();
  int32_t coins = settings.getInt(keys::kJinb, keys::kJinbDefault);
  // The exact price is enough: 150 coins buy one ice and leave 0, while 149 close the shop with
  // nothing stored. This check keeps the balance from going below 0.
  if (coins < offer.price) {
    close();
    return;
  }
  layer.playSoundEffect("music/buydaojv.mp3");
  coins -= offer.price;
  settings.setInt(keys::kJinb, coins);
  settings.flush();
  // The new balance must be stored before this call, since the host reads its label from the
  // store.
  host_.refreshCounts();

  // A missing key counts as 10 owned, so the first purchase stores 11.
  int32_t owned = game::saturatingAdd(settings.getInt(offer.key, keys::kPropCountDefault), 1);
  settings.setInt(offer.key, owned);
  settings.flush();
  // The label is swapped under the same tag, so the next purchase finds it again; with no panel
  // nothing is made.
  replaceLabel(panel(), offer.countTag, offer.countAt, 0, [&] { return countLabel(layer.director(), owned); });
}

void PropShop::BuyIceCallback() { buy(Prop::Ice); }
void PropShop::BUYBombCallback() { buy(Prop::Bomb); }
void PropShop::BUYAirCallback() { buy(Prop::AirStrike); }

void PropShop::BUYRandom() {
  BasicActivity& layer = host_.layer();
  Director& d = layer.director();
  auto& settings = d.settings();
  int32_t coins = settings.getInt(keys::kJinb, keys::kJinbDefault);
  if (coins < shop::kChestPrice) {
    close();
    return;
  }
  layer.playSoundEffect("music/baoxiang.mp3");
  coins -= shop::kChestPrice;
  settings.setInt(keys::kJinb, coins);
  settings.flush();
  host_.refreshCounts();

  // Seeded afresh from the clock's whole second, so two chests in one second draw alike.
  d.random().seed(static_cast<uint32_t>(d.clock().nowSeconds()));
  // The remainder 0 to 19 is shifted to 1 to 20, the range the odds table covers. A remainder of
  // 13 gives r = 14 and status 3; 14 gives r = 15, the single draw for status 4.
  int32_t r = d.random().next() % shop::kChestDraws + 1;
  int32_t status = shop::statusForDraw(r);
  // The new status overwrites the earlier one, so bonuses from several chests do not add up.
  settings.setInt(keys::kZhuangtai, status);
  settings.flush();
  if (Node* p = panel()) showStatus(*p, status, kDrawnStatusAt);
}

}  // namespace pobbly
