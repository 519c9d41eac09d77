// A menu: a full-screen layer holding menu items at its own coordinates. While it is in the
// running scene it takes single touches at kMenuTouchPriority, before the layers, and swallows
// those it claims: a touch that comes down on one of its items presses that item, the item
// under the finger stays pressed as it moves, and lifting the finger on an item activates it.
// A touch that comes down off every item goes on to the layers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/layer.h"
#include "engine/ui/menu_item.h"

namespace pobbly {

class Menu : public Layer {
 public:
  explicit Menu(Director& director);
  // Null items are skipped. The menu sits at (0, 0) and covers the design screen.
  static std::shared_ptr<Menu> create(Director& director, std::vector<std::shared_ptr<MenuItem>> items = {});
  const char* className() const override { return "Menu"; }

  // Adds with the item's own z-order and tag.
  void addItem(std::shared_ptr<MenuItem> item);
  // The items among its children, in drawing order.
  std::vector<MenuItem*> items() const;

  // A disabled menu claims no touch.
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }

  // Whether it and every node above it are visible.
  bool isShownOnScreen() const;
  // The visible, enabled item under a point in world (design) coordinates, the topmost first.
  MenuItem* itemAt(Vec2 worldPoint) const;

  // Its visible, enabled items whose centres are on the screen and not cut away by a scroll
  // view, in drawing order; nothing while it is disabled.
  bool addFocusStops(FocusStops& out) override;

  bool onTouchBegan(const Touch& touch) override;
  void onTouchMoved(const Touch& touch) override;
  void onTouchEnded(const Touch& touch) override;
  void onTouchCancelled(const Touch& touch) override;
  void onExit() override;

 private:
  void release();

  bool enabled_ = true;
  bool tracking_ = false;
  std::weak_ptr<MenuItem> pressed_;  // the item under the finger while tracking
};

// The first item, in tree order below root, that a touch could press now (the item visible
// and enabled, its menu enabled, all of them visible, its centre not cut away by a scroll
// view) and that shows imagePath.
MenuItem* findVisibleItemShowing(Node& root, const std::string& imagePath);
// The first item on screen that shows imagePath, whether or not it can be pressed (a disabled
// button showing its disabled image, an item of a disabled menu).
MenuItem* findItemShowing(Node& root, const std::string& imagePath);
// The centre of an item's box in world (design) coordinates, where a tap presses it.
Vec2 worldCentreOf(MenuItem& item);

}  // namespace pobbly
