/*
 * Routes a finger from the moment it comes down until it lifts or is cancelled. began offers the
 * touch to the registered entries and records those that claim it in active_; the later events go
 * by that record, so an unclaimed touch is ignored from then on. Handlers may call back into the
 * dispatcher, so the loops that call them run over copied lists of shared entries, skip removed
 * ones and lock the owner around each call.
 */
#include "engine/core/touch.h"

#include <algorithm>

#include "engine/core/node.h"

namespace pobbly {

void TouchDispatcher::add(TouchHandler* handler, std::weak_ptr<Node> owner, int priority, bool swallows) {
  // A second add of the same handler changes nothing: a new priority needs a remove first.
  if (isRegistered(handler)) return;
  auto e = std::make_shared<Entry>(Entry{handler, std::move(owner), priority, swallows});
  // Before the first handler of a higher priority value: equal priorities keep their order.
  auto pos = std::find_if(entries_.begin(), entries_.end(),
                          [&](const std::shared_ptr<Entry>& x) { return x->priority > priority; });
  entries_.insert(pos, std::move(e));
}

void TouchDispatcher::remove(TouchHandler* handler) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->handler == handler) {
      (*it)->removed = true;
      // Touches in progress and running loops may still hold this entry: they see the flag, not
      // the erase.
      entries_.erase(it);
      return;
    }
  }
}

bool TouchDispatcher::isRegistered(const TouchHandler* handler) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const std::shared_ptr<Entry>& e) { return e->handler == handler; });
}

std::vector<const Node*> TouchDispatcher::owners() const {
  std::vector<const Node*> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_)
    if (auto owner = e->owner.lock()) out.push_back(owner.get());
  return out;
}

void TouchDispatcher::began(int id, Vec2 location, const DrawRank& drawRank) {
  if (active_.count(id)) cancelled(id);  // a lost end: never let a finger stay claimed
  Active a;
  a.touch = Touch{id, location, location, location};
  // A handler added while this touch is being offered is not in the copy and is not asked.
  auto snapshot = entries_;
  if (drawRank) {
    // Among equal priorities the handler whose node is drawn on top goes first (a dialog's
    // buttons over the screen's); handlers not on screen keep their order after those that are.
    std::vector<long> ranks;
    std::vector<size_t> order(snapshot.size());
    for (size_t i = 0; i < snapshot.size(); ++i) {
      order[i] = i;
      auto owner = snapshot[i]->owner.lock();
      ranks.push_back(owner ? drawRank(owner.get()) : -1);
    }
    // Indices are sorted, so ranks still match the snapshot: priorities -128, 0, 0 with ranks 2,
    // 5, 9 give the order 0, 2, 1.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      if (snapshot[a]->priority != snapshot[b]->priority) return snapshot[a]->priority < snapshot[b]->priority;
      return ranks[a] > ranks[b];
    });
    std::vector<std::shared_ptr<Entry>> sorted;
    for (size_t i : order) sorted.push_back(snapshot[i]);
    snapshot = std::move(sorted);
  }
  for (auto& e : snapshot) {
    if (e->removed) continue;
    auto owner = e->owner.lock();
    if (!owner) continue;
    if (e->handler->onTouchBegan(a.touch)) {
      a.claimedBy.push_back(e);
      if (e->swallows) break;
    }
  }
  // Stored only after the offers, so takeOver has no effect from inside onTouchBegan.
  if (!a.claimedBy.empty()) active_[id] = std::move(a);
}

template <class F>
void TouchDispatcher::deliver(int id, F&& f, bool finish) {
  auto it = active_.find(id);
  if (it == active_.end()) return;
  Active a = it->second;
  // Erased before the calls: a handler that cancels the same id from its end callback finds
  // nothing, and nobody is told twice.
  if (finish) active_.erase(it);
  for (auto& e : a.claimedBy) {
    if (e->removed) continue;
    // A handler that took the touch over while it was delivered: the others are out of it.
    if (!finish && !stillClaims(id, e)) continue;
    auto owner = e->owner.lock();
    if (!owner) continue;
    f(*e->handler, a.touch);
  }
}

// Reads the live list, not deliver's copy, and compares entries: a handler removed and added again
// has a new entry and does not inherit the touch.
bool TouchDispatcher::stillClaims(int id, const std::shared_ptr<Entry>& e) const {
  auto it = active_.find(id);
  if (it == active_.end()) return false;
  const auto& list = it->second.claimedBy;
  return std::find(list.begin(), list.end(), e) != list.end();
}

void TouchDispatcher::takeOver(int id, TouchHandler* handler) {
  auto it = active_.find(id);
  if (it == active_.end()) return;
  std::vector<std::shared_ptr<Entry>> others;
  auto& list = it->second.claimedBy;
  for (auto e = list.begin(); e != list.end();) {
    if ((*e)->handler == handler) {
      ++e;
    } else {
      others.push_back(*e);
      e = list.erase(e);
    }
  }
  // Copied, with the list already trimmed, because a cancel callback may erase the active touch
  // and invalidate both it and list.
  Touch t = it->second.touch;
  for (auto& e : others) {
    if (e->removed) continue;
    auto owner = e->owner.lock();
    if (owner) e->handler->onTouchCancelled(t);
  }
}

void TouchDispatcher::moved(int id, Vec2 location) {
  auto it = active_.find(id);
  if (it == active_.end()) return;
  it->second.touch.previous = it->second.touch.location;
  it->second.touch.location = location;
  deliver(
      id, [](TouchHandler& h, const Touch& t) { h.onTouchMoved(t); }, false);
}

void TouchDispatcher::ended(int id, Vec2 location) {
  auto it = active_.find(id);
  if (it == active_.end()) return;
  it->second.touch.previous = it->second.touch.location;
  it->second.touch.location = location;
  deliver(
      id, [](TouchHandler& h, const Touch& t) { h.onTouchEnded(t); }, true);
}

void TouchDispatcher::cancelled(int id) {
  if (id == -1) {
    // Each cancel erases from active_, so the ids are collected first. -1 is reserved for this
    // call: no touch may begin under it.
    std::vector<int> ids;
    for (auto& [k, v] : active_) ids.push_back(k);
    for (int k : ids) cancelled(k);
    return;
  }
  deliver(
      id, [](TouchHandler& h, const Touch& t) { h.onTouchCancelled(t); }, true);
}

}  // namespace pobbly
