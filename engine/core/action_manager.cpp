#include "engine/core/action_manager.h"

#include <algorithm>

#include "engine/core/node.h"

namespace pobbly {

namespace {
// Whether an action's first step does nothing but set its node's position, turn, scale or
// opacity: no callback runs and no second action starts, so it may be shown ahead and undone.
bool firstStepOnlyPoses(const Action& a) {
  if (dynamic_cast<const MoveTo*>(&a) || dynamic_cast<const MoveBy*>(&a) || dynamic_cast<const JumpBy*>(&a) ||
      dynamic_cast<const ScaleTo*>(&a) || dynamic_cast<const ScaleBy*>(&a) || dynamic_cast<const RotateBy*>(&a) ||
      dynamic_cast<const FadeIn*>(&a) || dynamic_cast<const FadeOut*>(&a))
    return a.durationFrames() > 1;  // a one-frame action would end in its first step
  if (auto* s = dynamic_cast<const Sequence*>(&a)) return !s->actions().empty() && firstStepOnlyPoses(*s->actions()[0]);
  if (auto* s = dynamic_cast<const Spawn*>(&a)) {
    for (const auto& child : s->actions())
      if (!firstStepOnlyPoses(*child)) return false;
    return !s->actions().empty();
  }
  if (auto* r = dynamic_cast<const RepeatForever*>(&a)) return firstStepOnlyPoses(r->inner());
  return false;
}

}  // namespace

Action* ActionManager::add(Node& target, ActionPtr action, uint64_t currentFrame) {
  auto e = std::make_shared<Entry>();
  e->target = target.weak_from_this();
  e->owner = &target;
  e->addedFrame = currentFrame;
  e->fromInput = inputPhase_;
  if (inputPhase_) lastInputFrame_ = currentFrame;
  Action* raw = action.get();
  e->action = std::move(action);
  target.liveActions_.push_back(e.get());
  entries_.push_back(std::move(e));
  return raw;
}

void ActionManager::kill(Entry& e, const Node& target) {
  e.dead = true;
  auto& live = target.liveActions_;
  live.erase(std::find(live.begin(), live.end(), &e));
}

void ActionManager::remove(const Node& target, Action* action) {
  auto& live = target.liveActions_;
  for (Entry* e : live)
    if (e->action.get() == action) e->dead = true;
  live.erase(std::remove_if(live.begin(), live.end(), [](const Entry* e) { return e->dead; }), live.end());
}

void ActionManager::removeAll(const Node& target) {
  for (Entry* e : target.liveActions_) e->dead = true;
  target.liveActions_.clear();
}

int ActionManager::count(const Node& target) const { return static_cast<int>(target.liveActions_.size()); }

std::vector<std::string> ActionManager::namesOf(const Node& target) const {
  std::vector<std::string> names;
  if (target.liveActions_.empty()) return names;
  for (const auto& e : entries_)
    if (!e->dead && refersTo(e->target, e->owner, target)) names.push_back(e->action->name());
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
    if (action->isDone() && !e->dead) kill(*e, *target);
  }
  sweep();
}

std::vector<ActionManager::ShownAhead> ActionManager::showFirstStepsOfInput(uint64_t frame) {
  std::vector<ShownAhead> shown;
  if (lastInputFrame_ != frame) return shown;  // the frame's input started no action
  for (auto& e : entries_) {
    if (e->dead || !e->fromInput || e->addedFrame != frame || e->action->started()) continue;
    std::shared_ptr<Node> node = e->target.lock();
    if (!node || !node->isActive() || !firstStepOnlyPoses(*e->action)) continue;
    shown.push_back({node, node->position(), node->rotation(), node->scaleX(), node->scaleY(), node->opacity()});
    // A fresh copy takes the step, so the action itself starts next frame from the node's
    // own pose, exactly as it would have.
    ActionPtr copy = e->action->clone();
    copy->startWithTarget(node.get());
    copy->step();
  }
  return shown;
}

void ActionManager::putBack(std::vector<ShownAhead>& shown) {
  // Latest first, so a node shown twice ends as it was before the first.
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    it->node->setPosition(it->position);
    it->node->setRotation(it->rotation);
    it->node->setScale(it->scaleX, it->scaleY);
    it->node->setOpacity(it->opacity);
  }
  shown.clear();
}

void ActionManager::sweep() {
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(), [](const std::shared_ptr<Entry>& e) { return e->dead; }),
      entries_.end());
}

}  // namespace pobbly
