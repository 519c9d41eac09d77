#include "engine/core/action_manager.h"

#include <algorithm>

#include "engine/core/node.h"

namespace pobbly {

namespace {
template <class E>
bool isEntryOf(const E& e, const Node& target) {
  if (e.owner != &target || e.target.expired()) return false;
  auto w = target.weak_from_this();
  return !e.target.owner_before(w) && !w.owner_before(e.target);
}
}  // namespace

Action* ActionManager::add(Node& target, ActionPtr action, uint64_t currentFrame) {
  auto e = std::make_shared<Entry>();
  e->target = target.weak_from_this();
  e->owner = &target;
  e->addedFrame = currentFrame;
  Action* raw = action.get();
  e->action = std::move(action);
  entries_.push_back(std::move(e));
  return raw;
}

void ActionManager::remove(const Node& target, Action* action) {
  for (auto& e : entries_)
    if (e->action.get() == action && isEntryOf(*e, target)) e->dead = true;
}

void ActionManager::removeAll(const Node& target) {
  for (auto& e : entries_)
    if (isEntryOf(*e, target)) e->dead = true;
}

int ActionManager::count(const Node& target) const {
  int n = 0;
  for (const auto& e : entries_)
    if (!e->dead && isEntryOf(*e, target)) ++n;
  return n;
}

std::vector<std::string> ActionManager::namesOf(const Node& target) const {
  std::vector<std::string> names;
  for (const auto& e : entries_)
    if (!e->dead && isEntryOf(*e, target)) names.push_back(e->action->name());
  return names;
}

void ActionManager::tick(uint64_t frame) {
  // Actions started while this runs are not in the copy: they take their first step next frame.
  auto snapshot = entries_;
  for (auto& e : snapshot) {
    if (e->dead || e->addedFrame >= frame) continue;
    std::shared_ptr<Node> target = e->target.lock();  // alive until the step returns
    if (!target) {
      e->dead = true;
      continue;
    }
    if (!target->isActive()) continue;
    ActionPtr action = e->action;  // a completion may stop the action that runs it
    if (!action->started()) action->startWithTarget(target.get());
    action->step();
    if (action->isDone()) e->dead = true;
  }
  sweep();
}

void ActionManager::sweep() {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const std::shared_ptr<Entry>& e) { return e->dead; }),
                 entries_.end());
}

}  // namespace pobbly
