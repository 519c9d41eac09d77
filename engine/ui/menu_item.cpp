/*
 * Menu items keep two flags, enabled and selected, and turn them into what is drawn. A menu calls
 * selected() and unselected() as the finger moves, and activate() when it lifts on an item. Sprite
 * items answer each flag change by choosing again which of their sprites is visible, while a
 * toggle passes the flags on to the items it holds and steps to the next one before its own
 * callback runs. The factories return null when there would be nothing to show.
 */
#include "engine/ui/menu_item.h"

#include "engine/core/director.h"
#include "engine/render/sprite.h"

namespace pobbly {

// --- MenuItem ---

MenuItem::MenuItem(Director& director, MenuCallback callback)
    : Node(director), callback_(std::move(callback)) {
  setAnchorPoint({0.5f, 0.5f});
}

void MenuItem::activate() {
  // An item without a callback can still be pressed and released; activating it simply does
  // nothing.
  if (!enabled_ || !callback_) return;
  // The callback may remove this item or replace its own callback: keep both alive until it
  // returns.
  std::shared_ptr<Node> keep = self();
  MenuCallback callback = callback_;
  callback(this);
}

// --- MenuItemSprite ---

MenuItemSprite::MenuItemSprite(Director& director, MenuCallback callback)
    : MenuItem(director, std::move(callback)) {}

std::shared_ptr<MenuItemSprite> MenuItemSprite::create(Director& director,
                                                       std::shared_ptr<Sprite> normal,
                                                       std::shared_ptr<Sprite> selected,
                                                       std::shared_ptr<Sprite> disabled,
                                                       MenuCallback callback) {
  if (!normal) return nullptr;
  auto item = makeNode<MenuItemSprite>(director, std::move(callback));
  item->setNormalImage(std::move(normal));
  item->setSelectedImage(std::move(selected));
  item->setDisabledImage(std::move(disabled));
  return item;
}

// The slot is a reference to one of the three sprite members, so the old sprite must leave the
// children before the slot is overwritten. Passing the sprite already in place changes nothing,
// and null leaves the slot empty.
void MenuItemSprite::replaceImage(std::shared_ptr<Sprite>& slot, std::shared_ptr<Sprite> sprite) {
  if (slot == sprite) return;
  if (slot) removeChild(slot.get(), true);
  slot = std::move(sprite);
  if (slot) {
    // Laid over the item's box, whatever anchor the sprite came with.
    slot->setAnchorPoint({0, 0});
    slot->setPosition(0, 0);
    addChild(slot);
  }
  // The new sprite may arrive visible, or the one on show may just have been removed, so
  // visibility is worked out again for the three slots.
  updateImages();
}

void MenuItemSprite::setNormalImage(std::shared_ptr<Sprite> sprite) {
  if (!sprite) return;
  // Read before the sprite is moved away on the next line. The pressed and disabled sprites never
  // set the size, so the touch box stays the same whichever picture is showing.
  setContentSize(sprite->contentSize());
  replaceImage(normalSprite_, std::move(sprite));
}

void MenuItemSprite::setSelectedImage(std::shared_ptr<Sprite> sprite) {
  replaceImage(pressedSprite_, std::move(sprite));
}

void MenuItemSprite::setDisabledImage(std::shared_ptr<Sprite> sprite) {
  replaceImage(disabledSprite_, std::move(sprite));
}

// Disabled wins over selected: a disabled item that is still selected and has no disabled sprite
// shows the normal one, not the pressed one.
Sprite* MenuItemSprite::visibleImage() const {
  if (!isEnabled()) return disabledSprite_ ? disabledSprite_.get() : normalSprite_.get();
  if (isSelected() && pressedSprite_) return pressedSprite_.get();
  return normalSprite_.get();
}

void MenuItemSprite::updateImages() {
  Sprite* shown = visibleImage();
  for (auto* s : {normalSprite_.get(), pressedSprite_.get(), disabledSprite_.get()})
    if (s) s->setVisible(s == shown);
}

void MenuItemSprite::selected() {
  MenuItem::selected();
  updateImages();
}

void MenuItemSprite::unselected() {
  MenuItem::unselected();
  updateImages();
}

// The selected flag is left as it was, so an item enabled again while still selected goes back to
// its pressed sprite.
void MenuItemSprite::setEnabled(bool enabled) {
  MenuItem::setEnabled(enabled);
  updateImages();
}

// Compares what the sprites show, not the pointers: two separate sprites of the same picture count
// as no pressed look.
bool MenuItemSprite::hasPressedLook() const {
  return pressedSprite_ && normalSprite_ && pressedSprite_->shows() != normalSprite_->shows();
}

std::string MenuItemSprite::imagePath() const {
  Sprite* shown = visibleImage();
  return shown ? shown->shows() : std::string{};
}

// --- MenuItemImage ---

std::shared_ptr<MenuItemImage> MenuItemImage::create(Director& director,
                                                     const std::string& normalPath,
                                                     const std::string& selectedPath,
                                                     MenuCallback callback) {
  return create(director, normalPath, selectedPath, std::string{}, std::move(callback));
}

std::shared_ptr<MenuItemImage> MenuItemImage::create(Director& director,
                                                     const std::string& normalPath,
                                                     const std::string& selectedPath,
                                                     const std::string& disabledPath,
                                                     MenuCallback callback) {
  // The normal image is loaded first, so a failure returns before an item is made or the other
  // files are read.
  auto normal = Sprite::create(director, normalPath);
  if (!normal) return nullptr;
  auto load = [&](const std::string& path) {
    return path.empty() ? nullptr : Sprite::create(director, path);
  };
  auto item = makeNode<MenuItemImage>(director, std::move(callback));
  item->setNormalImage(std::move(normal));
  item->setSelectedImage(load(selectedPath));
  item->setDisabledImage(load(disabledPath));
  return item;
}

// --- MenuItemToggle ---

MenuItemToggle::MenuItemToggle(Director& director, MenuCallback callback)
    : MenuItem(director, std::move(callback)) {}

std::shared_ptr<MenuItemToggle> MenuItemToggle::create(Director& director,
                                                       std::vector<std::shared_ptr<MenuItem>> items,
                                                       MenuCallback callback) {
  // Nulls go before the empty check, so a list holding nothing but nulls also gives no toggle.
  // activate() divides by the number of items and relies on there being at least one.
  std::erase(items, nullptr);
  if (items.empty()) return nullptr;
  auto toggle = makeNode<MenuItemToggle>(director, std::move(callback));
  toggle->items_ = std::move(items);
  for (auto& item : toggle->items_) {
    item->setVisible(false);
    toggle->addChild(item);
  }
  toggle->index_ = -1;  // so that the first item is laid out and shown
  toggle->setSelectedIndex(0);
  return toggle;
}

// The range check covers the -1 that create() sets, so the first switch finds no old item to hide.
MenuItem* MenuItemToggle::selectedItem() const {
  return index_ >= 0 && index_ < static_cast<int>(items_.size()) ? items_[index_].get() : nullptr;
}

void MenuItemToggle::setSelectedIndex(int i) {
  if (i < 0 || i >= static_cast<int>(items_.size()) || i == index_) return;
  MenuItem* old = selectedItem();
  if (old) {
    old->setVisible(false);
    // A switch while the toggle is pressed takes the pressed look off the old item, and the new
    // one gets it below.
    if (isSelected()) old->unselected();
  }
  index_ = i;
  MenuItem& shown = *items_[i];
  // The toggle's box is the shown item's; the item is moved so that its box fills it.
  Rect box = shown.boundingBox();
  setContentSize(box.size);
  // For example, an unscaled 100 by 40 item centred on (0, 0) has its box origin at (-50, -20).
  // Subtracting that moves it to (50, 20), and its box then runs from (0, 0) to (100, 40). When it
  // is shown again the origin is already (0, 0) and it stays put.
  shown.setPosition(shown.position() - box.origin);
  shown.setVisible(true);
  if (isSelected()) shown.selected();
}

void MenuItemToggle::activate() {
  // Checked here as well as in the base, because the base's check would come after the index had
  // moved.
  if (!isEnabled()) return;
  // With three items, index 2 gives 3 % 3 = 0, back to the first. The switch comes before the
  // callback, so the callback reads the new selectedIndex().
  setSelectedIndex((index_ + 1) % static_cast<int>(items_.size()));
  MenuItem::activate();
}

void MenuItemToggle::selected() {
  // The toggle keeps the flag itself too, since setSelectedIndex() reads it to carry the press
  // over.
  MenuItem::selected();
  if (MenuItem* item = selectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
  MenuItem::unselected();
  if (MenuItem* item = selectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
  MenuItem::setEnabled(enabled);
  // Hidden items are set as well, so one shown later already has the right state and picture.
  for (auto& item : items_) item->setEnabled(enabled);
}

bool MenuItemToggle::hasPressedLook() const {
  MenuItem* item = selectedItem();
  return item && item->hasPressedLook();
}

std::string MenuItemToggle::imagePath() const {
  MenuItem* item = selectedItem();
  return item ? item->imagePath() : std::string{};
}

}  // namespace pobbly
