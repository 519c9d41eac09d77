// The prop shop: a panel over the main menu or the game screen that sells one prop at a time
// for coins and, in the main menu, the treasure chest. It is one implementation; the scene it
// opens in is described by a ShopLayout (the places and tags that differ) and reached through
// ShopHost (the gate, and what opening and closing also do to the scene).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/geometry.h"
#include "game/shop/shop_layout.h"
#include "game/store/keys.h"

namespace pobbly {

class BasicActivity;
class Node;

// The scene the shop opens over.
class ShopHost {
 public:
  virtual ~ShopHost() = default;
  virtual BasicActivity& layer() = 0;
  // Whether the shop may open now (the scene's own gate and the guide's).
  virtual bool shopMayOpen() = 0;
  // The scene's part of opening (before the panel is built) and of closing (after it is gone).
  virtual void shopOpened() = 0;
  virtual void shopClosed() = 0;
  // The scene's coin balance label shown again from the store, after a purchase (the same
  // operation as the panels' host's).
  virtual void refreshCounts() = 0;
};

// The three props on sale, in the order of the buy buttons.
enum class Prop : uint8_t { Ice, Bomb, AirStrike };

// What a prop costs, the key counting it and its count label on the panel.
struct PropOffer {
  int32_t price;
  const char* key;
  int countTag;
  Vec2 countAt;
};
inline constexpr PropOffer kPropOffers[] = {
    {150, keys::kFreezeCount, 100, {92.5f, 381}},
    {300, keys::kBombCount, 103, {92.5f, 286}},
    {600, keys::kAirCount, 104, {92.5f, 191}},
};
constexpr const PropOffer& offerOf(Prop prop) { return kPropOffers[static_cast<int>(prop)]; }
// The close button, in the panel's coordinates (the same in both scenes).
inline constexpr Vec2 kShopCloseAt{400, 590};

class PropShop {
 public:
  PropShop(ShopHost& host, const ShopLayout& layout) : host_(host), layout_(layout) {}

  // Opens the shop if its gate lets it: the scene's part, then a new panel fading in.
  void open();
  // Closes the shop: the panel (if any) goes and the scene's part runs, open or not.
  void close();
  // The buy buttons: one prop each; without enough coins the shop closes and nothing changes.
  void BuyIceCallback();
  void BUYBombCallback();
  void BUYAirCallback();
  // The chest button (main menu): a new bonus status drawn from the clock's second.
  void BUYRandom();

  Node* panel() const;

 private:
  void build();
  void buy(Prop prop);
  void showStatus(Node& panel, int32_t status, Vec2 at);

  ShopHost& host_;
  const ShopLayout& layout_;
};

}  // namespace pobbly
