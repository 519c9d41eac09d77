// Keyed callbacks of nodes: one timer per (node, key), at an interval of whole frames or on
// every frame. Timers fire in the order they were first scheduled.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pobbly {

class Node;

class Scheduler {
 public:
  struct Timer {
    std::weak_ptr<Node> target;
    const Node* owner = nullptr;
    std::string key;
    int intervalFrames = 1;  // 1: every frame
    int elapsed = 0;
    uint64_t addedFrame = 0;
    bool dead = false;
    std::function<void()> fn;
  };

  void schedule(Node& target, std::string_view key, float intervalSeconds, std::function<void()> fn,
                uint64_t currentFrame);
  void unschedule(const Node& target, std::string_view key);
  void unscheduleAll(const Node& target);
  bool isScheduled(const Node& target, std::string_view key) const;
  // Keys scheduled on a node, in scheduling order (state dumps).
  std::vector<std::string> keysOf(const Node& target) const;

  // Runs every timer that is due in this frame. Timers of inactive nodes keep their progress.
  void tick(uint64_t frame);

 private:
  Timer* find(const Node& target, std::string_view key) const;
  void kill(Timer& t, const Node& target);
  void sweep();
  std::vector<std::shared_ptr<Timer>> timers_;
};

}  // namespace pobbly
