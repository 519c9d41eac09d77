// Runs the actions of all nodes, one step per frame, in the order they were started.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/action.h"
#include "engine/core/geometry.h"

namespace pobbly {

class Node;

// An action the manager runs, with the node it runs on.
struct ActionEntry {
  std::weak_ptr<Node> target;
  const Node* owner = nullptr;
  ActionPtr action;
  uint64_t addedFrame = 0;
  bool dead = false;
  bool fromInput = false;
};

class ActionManager {
 public:
  Action* add(Node& target, ActionPtr action, uint64_t currentFrame);
  void remove(const Node& target, Action* action);
  void removeAll(const Node& target);
  int count(const Node& target) const;
  // Names of a node's running actions (state dumps).
  std::vector<std::string> namesOf(const Node& target) const;

  void tick(uint64_t frame);

  // Actions added while this is on are marked as started by input (the director turns it on
  // while it hands out the frame's touches and keys).
  void setInputPhase(bool on) { inputPhase_ = on; }

  // A touch is seen in the frame that handles it: the drawing of that frame shows each action
  // the frame's input started at the pose of its first step, which it still takes in the next
  // frame as every action does. Only actions whose first step only moves, turns, scales or
  // fades their node are shown so; their nodes are put back as they were after the drawing.
  struct ShownAhead {
    std::shared_ptr<Node> node;
    Vec2 position;
    float rotation = 0, scaleX = 1, scaleY = 1;
    uint8_t opacity = 255;
  };
  std::vector<ShownAhead> showFirstStepsOfInput(uint64_t frame);
  static void putBack(std::vector<ShownAhead>& shown);

 private:
  using Entry = ActionEntry;
  void kill(Entry& e, const Node& target);
  void sweep();
  std::vector<std::shared_ptr<Entry>> entries_;
  bool inputPhase_ = false;
  uint64_t lastInputFrame_ = UINT64_MAX;  // the last frame whose input added an action
};

}  // namespace pobbly
