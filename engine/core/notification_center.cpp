/*
 * Posting walks a copy of the entry list, so handlers may add or remove observers while a post
 * runs. Removal flags an entry before erasing it, and the flag is what a copy still being walked
 * sees.
 */
#include "engine/core/notification_center.h"

#include <algorithm>

#include "engine/core/node.h"

namespace pobbly {

void NotificationCenter::addObserver(const std::shared_ptr<Node>& observer, std::string_view name,
                                     Handler handler) {
  auto e = std::make_shared<Entry>();
  e->observer = observer;
  // Kept as an identity only: removal compares this address, which works even after the weak
  // pointer has expired.
  e->owner = observer.get();
  e->name = std::string(name);
  e->handler = std::move(handler);
  entries_.push_back(std::move(e));
}

void NotificationCenter::removeObserver(const Node* observer, std::string_view name) {
  for (auto& e : entries_)
    if (e->owner == observer && e->name == name) e->removed = true;
  std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return e->removed; });
}

void NotificationCenter::removeAllObservers(const Node* observer) {
  for (auto& e : entries_)
    if (e->owner == observer) e->removed = true;
  std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return e->removed; });
}

void NotificationCenter::post(std::string_view name, void* object) {
  posted_.emplace_back(name);
  auto snapshot = entries_;
  for (auto& e : snapshot) {
    if (e->removed || e->name != name) continue;
    // Holds the node alive until its handler returns, even if the handler drops the last other
    // reference.
    auto keep = e->observer.lock();
    if (!keep) {
      e->removed = true;
      continue;
    }
    e->handler(object);
  }
  std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return e->removed; });
}

}  // namespace pobbly
