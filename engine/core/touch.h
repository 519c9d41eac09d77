// Single-touch routing. Handlers are tried in priority order: lower first, and among equal
// priorities the one whose node is drawn on top first (when the caller says how nodes are
// drawn), else in order of registration. One that claims a touch gets its moves, end or
// cancel, and a swallowing one keeps it from the handlers after it. Menus register at
// kMenuTouchPriority, before layers.
#pragma once

#include <cstdint>
#include <functional>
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
  // The nodes that keep the registered handlers alive, those still alive, in handler order.
  std::vector<const Node*> owners() const;

  // Where a node comes in drawing order, higher for what is drawn later (on top); -1 when it
  // is not drawn.
  using DrawRank = std::function<long(const Node*)>;
  void began(int id, Vec2 location, const DrawRank& drawRank = {});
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
