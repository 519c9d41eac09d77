#include "engine/ui/menu.h"

#include "engine/core/director.h"
#include "engine/core/key_focus.h"
#include "engine/ui/scroll_view.h"

namespace pobbly {

Menu::Menu(Director& director) : Layer(director) {
  // Registered when it enters the running scene (Layer::onEnter).
  setTouchEnabled(true, kMenuTouchPriority, true);
}

std::shared_ptr<Menu> Menu::create(Director& director, std::vector<std::shared_ptr<MenuItem>> items) {
  auto menu = makeNode<Menu>(director);
  for (auto& item : items) menu->addItem(std::move(item));
  return menu;
}

void Menu::addItem(std::shared_ptr<MenuItem> item) {
  if (item) addChild(std::move(item));
}

std::vector<MenuItem*> Menu::items() const {
  std::vector<MenuItem*> out;
  for (const auto& child : children())
    if (auto* item = dynamic_cast<MenuItem*>(child.get())) out.push_back(item);
  return out;
}

bool Menu::isShownOnScreen() const {
  for (const Node* n = this; n; n = n->parent())
    if (!n->isVisible()) return false;
  return true;
}

MenuItem* Menu::itemAt(Vec2 worldPoint) const {
  // A point a scroll view cuts away shows none of the items under it.
  if (!isInsideClipsAbove(*this, worldPoint)) return nullptr;
  Vec2 local = convertToNodeSpace(worldPoint);
  // Later children draw on top, so they are hit first.
  const auto& kids = children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* item = dynamic_cast<MenuItem*>(it->get());
    if (item && item->isVisible() && item->isEnabled() && item->rect().contains(local)) return item;
  }
  return nullptr;
}

bool Menu::addFocusStops(FocusStops& out) {
  if (!enabled_) return true;
  const Size screen = director_.designSize();
  for (MenuItem* item : items()) {
    if (!item->isVisible() || !item->isEnabled()) continue;
    const Vec2 centre = worldCentreOf(*item);
    // Off the screen (a panel waiting beside it) or scrolled out of its view: no touch reaches it.
    if (centre.x < 0 || centre.x > screen.width || centre.y < 0 || centre.y > screen.height) continue;
    if (!isInsideClipsAbove(*item, centre)) continue;
    out.add({item->self(), 0, worldBoxOf(*item), centre, 0, item->hasPressedLook()});
  }
  return true;
}

bool Menu::onTouchBegan(const Touch& touch) {
  // One finger at a time: a second one goes on to the layers.
  if (tracking_ || !enabled_ || !isShownOnScreen()) return false;
  MenuItem* item = itemAt(touch.location);
  if (!item) return false;
  tracking_ = true;
  pressed_ = std::static_pointer_cast<MenuItem>(item->self());
  item->selected();
  return true;
}

void Menu::onTouchMoved(const Touch& touch) {
  if (!tracking_) return;
  MenuItem* under = itemAt(touch.location);
  std::shared_ptr<MenuItem> current = pressed_.lock();
  if (under == current.get()) return;
  if (current) current->unselected();
  pressed_.reset();
  if (under) {
    pressed_ = std::static_pointer_cast<MenuItem>(under->self());
    under->selected();
  }
}

void Menu::onTouchEnded(const Touch& touch) {
  if (!tracking_) return;
  // The callback may remove this menu or the item, or replace the scene.
  std::shared_ptr<Node> keepMenu = self();
  // The point of release counts as a last move: the item under it, if any, is the one the
  // finger is on, and it is activated.
  onTouchMoved(touch);
  std::shared_ptr<MenuItem> item = pressed_.lock();
  tracking_ = false;
  pressed_.reset();
  if (!item) return;
  item->unselected();
  if (enabled_) item->activate();
}

void Menu::onTouchCancelled(const Touch&) { release(); }

void Menu::release() {
  if (std::shared_ptr<MenuItem> item = pressed_.lock()) item->unselected();
  tracking_ = false;
  pressed_.reset();
}

void Menu::onExit() {
  // Its touch goes away with its registration: let go of the pressed item now.
  release();
  Layer::onExit();
}

namespace {

MenuItem* findShowing(Node& node, const std::string& imagePath, bool touchable) {
  if (!node.isVisible()) return nullptr;
  if (auto* menu = dynamic_cast<Menu*>(&node); menu && (!touchable || menu->isEnabled())) {
    for (const auto& child : menu->children()) {
      auto* item = dynamic_cast<MenuItem*>(child.get());
      if (item && item->isVisible() && (!touchable || item->isEnabled()) && item->imagePath() == imagePath &&
          (!touchable || isInsideClipsAbove(*item, worldCentreOf(*item))))
        return item;
    }
  }
  for (const auto& child : node.children())
    if (MenuItem* found = findShowing(*child, imagePath, touchable)) return found;
  return nullptr;
}

bool ancestorsVisible(const Node& node) {
  for (const Node* n = node.parent(); n; n = n->parent())
    if (!n->isVisible()) return false;
  return true;
}

}  // namespace

MenuItem* findVisibleItemShowing(Node& root, const std::string& imagePath) {
  return ancestorsVisible(root) ? findShowing(root, imagePath, true) : nullptr;
}

MenuItem* findItemShowing(Node& root, const std::string& imagePath) {
  return ancestorsVisible(root) ? findShowing(root, imagePath, false) : nullptr;
}

Vec2 worldCentreOf(MenuItem& item) {
  Size s = item.contentSize();
  return item.convertToWorldSpace({s.width / 2, s.height / 2});
}

}  // namespace pobbly
