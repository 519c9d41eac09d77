// Named notifications posted to observers, in the order they were added. An observer is tied
// to a node and dropped once the node is gone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pobbly {

class Node;

class NotificationCenter {
 public:
  using Handler = std::function<void(void* object)>;
  void addObserver(const std::shared_ptr<Node>& observer, std::string_view name, Handler handler);
  void removeObserver(const Node* observer, std::string_view name);
  void removeAllObservers(const Node* observer);
  void post(std::string_view name, void* object = nullptr);
  // Every name posted so far, in order (state dumps and tests).
  const std::vector<std::string>& posted() const { return posted_; }

 private:
  struct Entry {
    std::weak_ptr<Node> observer;
    const Node* owner;
    std::string name;
    Handler handler;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  std::vector<std::string> posted_;
};

}  // namespace pobbly
