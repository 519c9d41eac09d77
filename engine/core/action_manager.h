// Runs the actions of all nodes, one step per frame, in the order they were started.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/action.h"

namespace pobbly {

class Node;

class ActionManager {
 public:
  Action* add(Node& target, ActionPtr action, uint64_t currentFrame);
  void remove(const Node& target, Action* action);
  void removeAll(const Node& target);
  int count(const Node& target) const;
  // Names of a node's running actions (state dumps).
  std::vector<std::string> namesOf(const Node& target) const;

  void tick(uint64_t frame);

 private:
  struct Entry {
    std::weak_ptr<Node> target;
    const Node* owner = nullptr;
    ActionPtr action;
    uint64_t addedFrame = 0;
    bool dead = false;
  };
  void sweep();
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace pobbly
