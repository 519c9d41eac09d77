// Playing with the keyboard. The scene on screen offers focus stops (its controls, a board's
// cells); the arrows move a highlight among them, Tab and Shift+Tab walk them in the scene's
// order, and Space or Enter presses the highlighted stop: a touch comes down at it as the key
// goes down and lifts there as the key comes up, so that whatever takes touches sees an
// ordinary touch. A digit key presses the stop the scene gave that digit (a shortcut) the same
// way. The highlight is drawn only while the keyboard is in use: the first key shows it where
// it was, and a pointer's move or a touch hides it. While a text field holds the text focus,
// Space and the digits stay text (the host sends them as typed text) and Enter is the field's
// return key; the arrows and Tab still move the highlight.
//
// Stops are asked of the scene each time they are needed (Node::addFocusStops), so a control
// that goes or comes, a panel that opens or slides away, is followed; the highlight keeps its
// stop while the scene still offers it and goes to the scene's first stop otherwise.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/key.h"

namespace pobbly {

class Director;
class Node;
class Renderer;

// The finger id of the touches that key presses make.
inline constexpr int kKeyTouchId = 100;

// One place the highlight can stand.
struct FocusStop {
  std::weak_ptr<Node> node;  // the control; a node may offer several stops (a board's cells)
  int part = 0;              // which of the node's stops
  Rect box;                  // in design points: where the highlight is drawn and arrows measure from
  Vec2 press;                // in design points: where a press touches
  // Stops of one nonzero area (a board's cells) count as one stop for Tab, which enters the
  // area at the stop last highlighted in it; the arrows move within the highlighted stop's area.
  int area = 0;
  // Whether the node shows the highlight itself (Node::showKeyFocus: a button's pressed look);
  // otherwise a ring is drawn round the box.
  bool ownLook = false;

  bool sameAs(const FocusStop& o) const;
};

// What a scene offers, in its order, and the digits' shortcuts.
class FocusStops {
 public:
  void add(FocusStop stop) { stops_.push_back(std::move(stop)); }
  // The digit (1 to 9) presses at the point, whether or not a stop is there.
  void addShortcut(int digit, Vec2 press);
  const std::vector<FocusStop>& stops() const { return stops_; }
  std::optional<Vec2> shortcut(int digit) const;
  bool empty() const { return stops_.empty(); }
  void append(const FocusStops& other);
  size_t size() const { return stops_.size(); }
  // The stops from `first` on are shown by the ring, not their own look (a pressed look too
  // like the normal one to be seen).
  void useRingFrom(size_t first);

 private:
  std::vector<FocusStop> stops_;
  std::map<int, Vec2> shortcuts_;
};

// The stops of a subtree: each visible node is asked in tree order, and one that answers for its
// whole subtree (a menu, a scene's layer) keeps its children from being asked.
void collectFocusStops(Node& root, FocusStops& out);
// The stops of the topmost child of `layer` (the last drawn) with a z-order above `aboveZ` that
// offers any: for a screen whose open dialog takes the keyboard alone.
void collectTopmostFocusStops(Node& layer, int aboveZ, FocusStops& out);
// A node's box in design points (axis-aligned).
Rect worldBoxOf(const Node& node);

class KeyFocus {
 public:
  explicit KeyFocus(Director& director) : director_(director) {}

  // From the director's step, for the key events it takes.
  void keyDown(Key key);
  void keyUp(Key key);
  // A pointer moved or a touch came down: the highlight goes.
  void hide();
  // At the end of each step while shown: the stop is followed (moved, gone) and its look kept.
  void follow();
  // The ring round a stop without a look of its own, over the drawn scene.
  void draw(Renderer& renderer) const;

  bool shown() const { return shown_; }
  // Whether a key's press is down (its touch not yet lifted).
  bool pressing() const { return pressKey_.has_value(); }
  // Its touch was cancelled (the window went to the background): the key's release lifts nothing.
  void pressCancelled() { pressKey_.reset(); }
  // The highlighted stop while shown and on a stop.
  std::optional<FocusStop> focused() const;

 private:
  FocusStops gather() const;
  // The stop of the list that is the focused one, or -1.
  int indexOfFocused(const FocusStops& stops) const;
  // The stop Tab enters an area at: the last highlighted there, else the area's first.
  int entryOf(const FocusStops& stops, int index) const;
  void focusOn(const FocusStops& stops, int index);
  void setLook(bool on);
  // Where the focus stands among the current stops, after following it (-1: no stop at all).
  int settle(const FocusStops& stops);
  int arrowTarget(const FocusStops& stops, int from, Key key) const;
  int tabTarget(const FocusStops& stops, int from, bool backwards) const;
  void pressAt(Key key, Vec2 at);

  Director& director_;
  bool shown_ = false;
  std::optional<FocusStop> focus_;
  bool lookShown_ = false;
  bool onStop_ = false;  // the focus stands on a stop the scene offers now
  std::map<int, FocusStop> lastInArea_;
  // The key whose press is down, and where it touched.
  std::optional<Key> pressKey_;
  Vec2 pressAt_{};
};

}  // namespace pobbly
