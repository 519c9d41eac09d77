// Single-touch routing. Handlers are tried in priority order (lower first, then in order of
// registration); one that claims a touch gets its moves, end or cancel, and a swallowing one
// keeps it from the handlers after it. Menus register at kMenuTouchPriority, before layers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/geometry.h"

namespace pobbly {

class Node;

struct Touch {
  int id = 0;
  Vec2 location;       // design points
  Vec2 previous;       // the location before the last move
  Vec2 startLocation;  // where the finger came down
};

class TouchHandler {
 public:
  virtual ~TouchHandler() = default;
  virtual bool onTouchBegan(const Touch& touch) = 0;
  virtual void onTouchMoved(const Touch&) {}
  virtual void onTouchEnded(const Touch&) {}
  virtual void onTouchCancelled(const Touch&) {}
};

constexpr int kMenuTouchPriority = -128;

class TouchDispatcher {
 public:
  // owner keeps the handler alive while a touch is delivered to it.
  void add(TouchHandler* handler, std::weak_ptr<Node> owner, int priority, bool swallows);
  void remove(TouchHandler* handler);
  bool isRegistered(const TouchHandler* handler) const;

  void began(int id, Vec2 location);
  void moved(int id, Vec2 location);
  void ended(int id, Vec2 location);
  // Cancels one touch, or every touch in progress with id -1.
  void cancelled(int id);
  // The handler keeps a touch it claimed for itself (a scroll view that starts dragging):
  // every other handler that claimed it gets its cancel now and nothing more of it.
  void takeOver(int id, TouchHandler* handler);

 private:
  struct Entry {
    TouchHandler* handler;
    std::weak_ptr<Node> owner;
    int priority;
    bool swallows;
    bool removed = false;
  };
  struct Active {
    Touch touch;
    std::vector<std::shared_ptr<Entry>> claimedBy;
  };
  template <class F>
  void deliver(int id, F&& f, bool finish);
  bool stillClaims(int id, const std::shared_ptr<Entry>& e) const;
  std::vector<std::shared_ptr<Entry>> entries_;
  std::map<int, Active> active_;
};

}  // namespace pobbly
