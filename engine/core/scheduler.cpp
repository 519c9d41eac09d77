#include "engine/core/scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/action.h"
#include "engine/core/node.h"

namespace pobbly {

// An interval of 0 (or less) runs the callback on every frame.

Scheduler::Timer* Scheduler::find(const Node& target, std::string_view key) const {
  if (target.liveTimers_ == 0) return nullptr;
  for (const auto& t : timers_)
    if (!t->dead && t->owner == &target && t->key == key && refersTo(t->target, t->owner, target)) return t.get();
  return nullptr;
}

void Scheduler::kill(Timer& t, const Node& target) {
  t.dead = true;
  --target.liveTimers_;
}

void Scheduler::schedule(Node& target, std::string_view key, float intervalSeconds, std::function<void()> fn,
                         uint64_t currentFrame) {
  int frames = periodFramesFor(intervalSeconds);
  if (Timer* existing = find(target, key)) {
    // Rescheduling only changes the interval: there is never a second timer for one key.
    existing->intervalFrames = frames;
    if (fn) existing->fn = std::move(fn);
    return;
  }
  auto t = std::make_shared<Timer>();
  t->target = target.weak_from_this();
  t->owner = &target;
  t->key = std::string(key);
  t->intervalFrames = frames;
  t->addedFrame = currentFrame;
  t->fn = std::move(fn);
  timers_.push_back(std::move(t));
  ++target.liveTimers_;
}

void Scheduler::unschedule(const Node& target, std::string_view key) {
  if (Timer* t = find(target, key)) kill(*t, target);
}

void Scheduler::unscheduleAll(const Node& target) {
  // Stops at the node's last live timer.
  for (auto it = timers_.rbegin(); it != timers_.rend() && target.liveTimers_ > 0; ++it)
    if (!(*it)->dead && refersTo((*it)->target, (*it)->owner, target)) kill(**it, target);
}

bool Scheduler::isScheduled(const Node& target, std::string_view key) const { return find(target, key) != nullptr; }

std::vector<std::string> Scheduler::keysOf(const Node& target) const {
  std::vector<std::string> keys;
  if (target.liveTimers_ == 0) return keys;
  for (const auto& t : timers_)
    if (!t->dead && refersTo(t->target, t->owner, target)) keys.push_back(t->key);
  return keys;
}

void Scheduler::tick(uint64_t frame) {
  // Timers scheduled while this runs are not in the copy: they first run on a later frame.
  auto snapshot = timers_;
  for (auto& t : snapshot) {
    if (t->dead || t->addedFrame >= frame) continue;
    std::shared_ptr<Node> target = t->target.lock();
    if (!target) {
      t->dead = true;
      continue;
    }
    if (!target->isActive()) continue;
    if (++t->elapsed < t->intervalFrames) continue;
    t->elapsed = 0;
    auto fn = t->fn;  // the callback may unschedule or reschedule its own key
    if (fn) fn();
  }
  sweep();
}

void Scheduler::sweep() {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const std::shared_ptr<Timer>& t) { return t->dead; }),
                timers_.end());
}

}  // namespace pobbly
