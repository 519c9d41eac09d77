// The buttons of a menu: a base item with a callback, an item made of sprites (normal, pressed
// and disabled), an item made from image files, and a toggle that cycles through other items.
// Items are placed in their menu's coordinates; the menu decides which item a touch is on and
// calls selected(), unselected() and activate().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace pobbly {

class MenuItem;
class Sprite;

using MenuCallback = std::function<void(MenuItem*)>;

class MenuItem : public Node {
 public:
  MenuItem(Director& director, MenuCallback callback);
  const char* className() const override { return "MenuItem"; }

  void setCallback(MenuCallback callback) { callback_ = std::move(callback); }
  // Runs the callback when the item is enabled. The item stays alive until it returns, even if
  // the callback removes it.
  virtual void activate();

  // The finger is on the item (it shows its pressed look) or has left it.
  virtual void selected() { selected_ = true; }
  virtual void unselected() { selected_ = false; }
  bool isSelected() const { return selected_; }
  // Whether its pressed look differs from its normal one: the keyboard's highlight shows it.
  virtual bool hasPressedLook() const { return false; }
  void showKeyFocus(bool on) override { on ? selected() : unselected(); }

  virtual void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }

  // Its box in its parent's (the menu's) coordinates; touches inside it hit the item.
  Rect rect() const { return boundingBox(); }

  // The image the item shows now, as its sprite names it ("button/music.png",
  // "button/buttond.png#0,0,100,100"); empty for an item that shows none.
  virtual std::string imagePath() const { return {}; }
  std::string shows() const override { return imagePath(); }

 private:
  MenuCallback callback_;
  bool enabled_ = true;
  bool selected_ = false;
};

// An item showing one of its sprites: the pressed one while selected, the disabled one while
// disabled (when it has them), otherwise the normal one. The sprites are its children, laid
// over its box; its content size is the normal sprite's.
class MenuItemSprite : public MenuItem {
 public:
  MenuItemSprite(Director& director, MenuCallback callback);
  // nullptr when normal is missing; selected and disabled may be null.
  static std::shared_ptr<MenuItemSprite> create(Director& director, std::shared_ptr<Sprite> normal,
                                                std::shared_ptr<Sprite> selected,
                                                std::shared_ptr<Sprite> disabled,
                                                MenuCallback callback);
  const char* className() const override { return "MenuItemSprite"; }

  // The normal sprite, e.g. to run a blinking animation on it.
  Sprite* normalImage() const { return normalSprite_.get(); }
  Sprite* selectedImage() const { return pressedSprite_.get(); }
  Sprite* disabledImage() const { return disabledSprite_.get(); }
  // Replaces one of the sprites (null removes a pressed or disabled sprite; a null normal one is
  // ignored).
  void setNormalImage(std::shared_ptr<Sprite> sprite);
  void setSelectedImage(std::shared_ptr<Sprite> sprite);
  void setDisabledImage(std::shared_ptr<Sprite> sprite);

  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;
  std::string imagePath() const override;
  bool hasPressedLook() const override;

 private:
  void replaceImage(std::shared_ptr<Sprite>& slot, std::shared_ptr<Sprite> sprite);
  void updateImages();
  Sprite* visibleImage() const;

  std::shared_ptr<Sprite> normalSprite_;
  std::shared_ptr<Sprite> pressedSprite_;
  std::shared_ptr<Sprite> disabledSprite_;
};

// A sprite item whose sprites are whole image files.
class MenuItemImage : public MenuItemSprite {
 public:
  using MenuItemSprite::MenuItemSprite;
  // nullptr when the normal image cannot be loaded; a missing pressed or disabled image is
  // left out. An empty path means no such image.
  static std::shared_ptr<MenuItemImage> create(Director& director, const std::string& normalPath,
                                               const std::string& selectedPath,
                                               MenuCallback callback);
  static std::shared_ptr<MenuItemImage> create(Director& director, const std::string& normalPath,
                                               const std::string& selectedPath,
                                               const std::string& disabledPath,
                                               MenuCallback callback);
  const char* className() const override { return "MenuItemImage"; }
};

// Shows one of its items at a time, the first at the start. Each activation switches to the
// next item (wrapping round) and then calls the toggle's callback; the items' own callbacks
// are not called. Pressing and enabling reach the item shown.
class MenuItemToggle : public MenuItem {
 public:
  MenuItemToggle(Director& director, MenuCallback callback);
  // nullptr when no item is given; null items are skipped.
  static std::shared_ptr<MenuItemToggle> create(Director& director,
                                                std::vector<std::shared_ptr<MenuItem>> items,
                                                MenuCallback callback);
  const char* className() const override { return "MenuItemToggle"; }

  int selectedIndex() const { return index_; }
  // Shows item i; an index out of range is ignored.
  void setSelectedIndex(int i);
  MenuItem* selectedItem() const;

  void activate() override;
  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;
  std::string imagePath() const override;
  bool hasPressedLook() const override;

 private:
  std::vector<std::shared_ptr<MenuItem>> items_;
  int index_ = 0;
};

}  // namespace pobbly
