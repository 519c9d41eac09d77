/*
 * Turns key events into a highlight moving over the scene's focus stops, and into touches
 * delivered through the director. Keys that move or press gather a fresh list, settle the
 * remembered stop in it by identity, then work by index, so an index holds only for the list it
 * came from. Between lists focus_ keeps a copy of the stop, while shown_, onStop_ and lookShown_
 * tell whether the highlight is in use, whether the stop was last found on offer, and whether its
 * node wears its own look.
 */
#include "engine/core/key_focus.h"

#include <algorithm>
#include <cmath>

#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "engine/core/node.h"
#include "engine/render/renderer.h"

namespace pobbly {

namespace {

Vec2 centreOf(const Rect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

bool isDigit(Key k) { return k >= Key::Digit1 && k <= Key::Digit9; }

// The ring round a stop without a look of its own: a dark edge outside a light one, so that it
// reads over light and dark pictures alike.
constexpr float kRingWidth = 3;
constexpr Color4 kRingLight{255, 236, 120, 255};
constexpr Color4 kRingDark{40, 24, 70, 200};

void frame(std::vector<Vertex>& out, Rect r, float width, Color4 colour) {
  auto quad = [&](float x0, float y0, float x1, float y1) {
    Vertex a{{x0, y0}, 0, 0, colour}, b{{x1, y0}, 0, 0, colour}, c{{x1, y1}, 0, 0, colour}, d{{x0, y1}, 0, 0, colour};
    out.insert(out.end(), {a, b, c, a, c, d});
  };
  const float x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  quad(x0, y0, x1, y0 + width);         // bottom
  quad(x0, y1 - width, x1, y1);         // top
  // The sides stop short of the bottom and top strips, so the translucent dark ring is not blended
  // twice at its corners.
  quad(x0, y0 + width, x0 + width, y1 - width);  // left
  quad(x1 - width, y0 + width, x1, y1 - width);  // right
}

}  // namespace

bool FocusStop::sameAs(const FocusStop& o) const {
  // Ownership is compared, not addresses, so a new node at a reused address never matches. Two
  // empty references would compare equal, which the expired check rules out.
  return part == o.part && !node.owner_before(o.node) && !o.node.owner_before(node) && !node.expired();
}

void FocusStops::addShortcut(int digit, Vec2 press) {
  if (digit >= 1 && digit <= 9) shortcuts_[digit] = press;
}

std::optional<Vec2> FocusStops::shortcut(int digit) const {
  auto it = shortcuts_.find(digit);
  if (it == shortcuts_.end()) return std::nullopt;
  return it->second;
}

void FocusStops::useRingFrom(size_t first) {
  for (size_t i = first; i < stops_.size(); ++i) stops_[i].ownLook = false;
}

void FocusStops::append(const FocusStops& other) {
  stops_.insert(stops_.end(), other.stops_.begin(), other.stops_.end());
  // emplace leaves a digit already present alone, so this list's own shortcut wins; in addShortcut
  // the latest wins.
  for (const auto& [digit, at] : other.shortcuts_) shortcuts_.emplace(digit, at);
}

void collectFocusStops(Node& root, FocusStops& out) {
  if (!root.isVisible()) return;
  // A node may add stops and still return false; its children's stops then follow its own.
  if (root.addFocusStops(out)) return;
  for (const auto& child : root.children()) collectFocusStops(*child, out);
}

void collectTopmostFocusStops(Node& layer, int aboveZ, FocusStops& out) {
  const auto& children = layer.children();
  // Children are kept in z-order, so the walk from the back can end at the first one not above
  // aboveZ.
  for (auto it = children.rbegin(); it != children.rend() && (*it)->zOrder() > aboveZ; ++it) {
    FocusStops found;
    collectFocusStops(**it, found);
    if (found.empty()) continue;
    out.append(found);
    return;
  }
}

Rect worldBoxOf(const Node& node) {
  const Size s = node.contentSize();
  // Under rotation any corner can be the extreme one. A 10 by 20 node turned 90 degrees clockwise
  // about its origin at (0, 0) spans x 0 to 20 and y -10 to 0.
  const Vec2 corners[] = {node.convertToWorldSpace({0, 0}), node.convertToWorldSpace({s.width, 0}),
                          node.convertToWorldSpace({0, s.height}), node.convertToWorldSpace({s.width, s.height})};
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (Vec2 c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

FocusStops KeyFocus::gather() const {
  FocusStops stops;
  Scene* scene = director_.runningScene();
  // Input waits while a transition runs, and so does the highlight.
  if (scene && !director_.isTransitioning()) collectFocusStops(*scene, stops);
  return stops;
}

int KeyFocus::indexOfFocused(const FocusStops& stops) const {
  if (!focus_) return -1;
  const auto& list = stops.stops();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].sameAs(*focus_)) return static_cast<int>(i);
  return -1;
}

int KeyFocus::entryOf(const FocusStops& stops, int index) const {
  const auto& list = stops.stops();
  const int area = list[index].area;
  if (area == 0) return index;
  int first = -1;
  auto remembered = lastInArea_.find(area);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].area != area) continue;
    if (first < 0) first = static_cast<int>(i);
    if (remembered != lastInArea_.end() && list[i].sameAs(remembered->second)) return static_cast<int>(i);
  }
  return first;
}

void KeyFocus::setLook(bool on) {
  if (!focus_ || !focus_->ownLook) return;
  // Only switching off is skipped when already off. Switching on is repeated, because follow()
  // must restore a look that a touch's end took away.
  if (!on && !lookShown_) return;
  lookShown_ = on;
  if (auto node = focus_->node.lock()) node->showKeyFocus(on);
}

void KeyFocus::focusOn(const FocusStops& stops, int index) {
  // Must come before focus_ is replaced, since setLook acts on the node focus_ names.
  setLook(false);
  focus_ = stops.stops()[index];
  if (focus_->area != 0) lastInArea_[focus_->area] = *focus_;
  onStop_ = true;
  if (shown_) setLook(true);
}

int KeyFocus::settle(const FocusStops& stops) {
  if (stops.empty()) {
    // Nothing to stand on (a dialog still sliding in): the stop is kept to be found again.
    setLook(false);
    onStop_ = false;
    return -1;
  }
  int i = indexOfFocused(stops);
  if (i < 0) {
    // The first stop's area may have been visited before; then its last highlighted stop is taken
    // instead.
    i = entryOf(stops, 0);
    focusOn(stops, i);
    return i;
  }
  // Followed where it has moved to (a sliding panel, the board coming up).
  const FocusStop& now = stops.stops()[i];
  // Compared before ownLook is overwritten: once it is false, setLook returns early and the node
  // would keep its look.
  if (focus_->ownLook != now.ownLook) setLook(false);
  focus_->box = now.box;
  focus_->press = now.press;
  focus_->ownLook = now.ownLook;
  onStop_ = true;
  return i;
}

int KeyFocus::arrowTarget(const FocusStops& stops, int from, Key key) const {
  const Vec2 dir = key == Key::Left ? Vec2{-1, 0} : key == Key::Right ? Vec2{1, 0} : key == Key::Up ? Vec2{0, 1} : Vec2{0, -1};
  const auto& list = stops.stops();
  const Vec2 origin = centreOf(list[from].box);
  int best = -1;
  float bestScore = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (static_cast<int>(i) == from || list[i].area != list[from].area) continue;
    const Vec2 v = centreOf(list[i].box) - origin;
    const float along = v.x * dir.x + v.y * dir.y;
    // Stops less than one point ahead are left out, which also drops those level with or behind
    // the start.
    if (along < 1) continue;  // not that way
    // Going right, a stop 30 ahead scores 30, while one 20 ahead and 10 aside scores 20 + 2 * 10 =
    // 40 and loses.
    const float across = std::fabs(v.x * dir.y - v.y * dir.x);
    // The nearest that way, straight ahead before aside.
    const float score = along + 2 * across;
    // On equal scores the stop earlier in the list stays.
    if (best < 0 || score < bestScore) {
      best = static_cast<int>(i);
      bestScore = score;
    }
  }
  return best;
}

int KeyFocus::tabTarget(const FocusStops& stops, int from, bool backwards) const {
  // Each stop without an area is a step of its own; an area is one step, where it first comes.
  const auto& list = stops.stops();
  std::vector<int> firstOfStep;
  std::map<int, int> stepOfArea;
  int current = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const int area = list[i].area;
    int step;
    if (auto it = stepOfArea.find(area); area != 0 && it != stepOfArea.end()) {
      step = it->second;
    } else {
      step = static_cast<int>(firstOfStep.size());
      // Areas 0, 5, 5, 0 give the steps 0, 1, 1, 2 and firstOfStep {0, 1, 3}; Tab from index 2
      // goes to index 3.
      firstOfStep.push_back(static_cast<int>(i));
      if (area != 0) stepOfArea[area] = step;
    }
    if (static_cast<int>(i) == from) current = step;
  }
  const int n = static_cast<int>(firstOfStep.size());
  // Adding n keeps the remainder from being negative: going back from step 0 of 3, -1 % 3 is -1,
  // and (-1 + 3) % 3 is 2.
  const int next = ((backwards ? current - 1 : current + 1) % n + n) % n;
  return entryOf(stops, firstOfStep[next]);
}

void KeyFocus::pressAt(Key key, Vec2 at) {
  pressKey_ = key;
  // Kept so that the touch lifts where it came down, even if the stop moves meanwhile.
  pressAt_ = at;
  director_.deliverToScene({Director::InputEvent::Down, kKeyTouchId, at});
}

void KeyFocus::keyDown(Key key) {
  if (director_.isTransitioning() || pressKey_) return;  // one press at a time; keys wait for its release
  // While a text field holds the focus, Space and the digits are typed (the host sends their
  // text) and Enter is the field's return key.
  if (director_.textInputFocus()) {
    if (key == Key::Enter) director_.deliverToScene({Director::InputEvent::Return});
    if (key == Key::Space || key == Key::Enter || isDigit(key)) return;
  }
  FocusStops stops = gather();
  // Handled before settle, so a shortcut neither shows nor moves the highlight and works with no
  // stops at all.
  if (isDigit(key)) {
    if (auto at = stops.shortcut(static_cast<int>(key) - static_cast<int>(Key::Digit1) + 1)) pressAt(key, *at);
    return;
  }
  int i = settle(stops);
  if (!shown_) {
    // The first key shows where the highlight stands, and does nothing more.
    shown_ = true;
    setLook(true);
    return;
  }
  if (i < 0) return;
  switch (key) {
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down:
      if (int j = arrowTarget(stops, i, key); j >= 0) focusOn(stops, j);
      break;
    case Key::Tab:
    case Key::BackTab:
      focusOn(stops, tabTarget(stops, i, key == Key::BackTab));
      break;
    case Key::Space:
    case Key::Enter:
      pressAt(key, stops.stops()[i].press);
      break;
    default:
      break;
  }
}

void KeyFocus::keyUp(Key key) {
  // Releases of other keys, or of one whose press was cancelled, end here.
  if (pressKey_ != key) return;
  pressKey_.reset();
  director_.deliverToScene({Director::InputEvent::Up, kKeyTouchId, pressAt_});
  // The touch's end let go of the pressed look; the highlight shows it again.
  if (shown_) follow();
}

void KeyFocus::hide() {
  if (!shown_) return;
  setLook(false);
  // focus_ and lastInArea_ are kept, so the next key can find the same stop again.
  shown_ = false;
}

void KeyFocus::follow() {
  if (!shown_) return;
  FocusStops stops = gather();
  if (settle(stops) >= 0) setLook(true);
}

std::optional<FocusStop> KeyFocus::focused() const {
  // focus_ alone is not enough: settle keeps it while the scene offers nothing.
  if (!shown_ || !onStop_) return std::nullopt;
  return focus_;
}

void KeyFocus::draw(Renderer& renderer) const {
  if (!shown_ || !onStop_ || !focus_ || focus_->ownLook || director_.isTransitioning()) return;
  std::vector<Vertex> v;
  const Rect r = focus_->box;
  // The dark frame fills the 3 points outside the box and the light one the 3 inside: a 100 by 40
  // box at (10, 10) gets a dark outline of 106 by 46 at (7, 7).
  frame(v, {{r.minX() - kRingWidth, r.minY() - kRingWidth}, {r.size.width + 2 * kRingWidth, r.size.height + 2 * kRingWidth}},
        kRingWidth, kRingDark);
  frame(v, r, kRingWidth, kRingLight);
  renderer.setClip(nullptr);
  renderer.drawTriangles(0, BlendMode::Alpha, v.data(), v.size());
}

}  // namespace pobbly
