/*
 * Turns durations into whole frames and moves a node's pose forward one frame per step. Starting
 * an action records the node and, for moves, jumps, scales and turns, the pose they begin from;
 * each step then computes an absolute value from that pose and the progress t, so rounding errors
 * don't build up. The composites drive their children through the same start, step and done calls.
 * A start must come before the first step, since the updates use the target and pose it stored.
 */
#include "engine/core/action.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"

namespace pobbly {

int framesFor(double seconds) {
  if (seconds <= 0) return 0;
  // Rounds to the nearest frame, so 0.02 s (1.2) gives 1 and 0.005 s (0.3) gives 0.
  return static_cast<int>(std::lround(seconds * 60.0));
}

int periodFramesFor(double seconds) { return std::max(1, framesFor(seconds)); }

void IntervalAction::startWithTarget(Node* t) {
  Action::startWithTarget(t);
  elapsed_ = 0;
  stepped_ = false;
}

void IntervalAction::step() {
  stepped_ = true;
  // With no frames, the end state is applied at once; stepped_ is what lets isDone() turn true
  // only after this has run.
  if (frames_ <= 0) {
    update(1.0f);
    return;
  }
  if (elapsed_ >= frames_) return;
  ++elapsed_;
  // The last frame lands exactly on t = 1, so a move ends exactly on its target.
  update(elapsed_ >= frames_ ? 1.0f : static_cast<float>(elapsed_) / static_cast<float>(frames_));
}

void MoveTo::startWithTarget(Node* t) {
  IntervalAction::startWithTarget(t);
  from_ = t->position();
}
void MoveTo::update(float t) { target_->setPosition(t >= 1 ? to_ : from_ + (to_ - from_) * t); }

void MoveBy::startWithTarget(Node* t) {
  IntervalAction::startWithTarget(t);
  from_ = t->position();
}
void MoveBy::update(float t) { target_->setPosition(from_ + delta_ * t); }

void JumpBy::startWithTarget(Node* t) {
  IntervalAction::startWithTarget(t);
  from_ = t->position();
}
void JumpBy::update(float t) {
  // The fraction is the progress within the current hop: with 2 jumps, t = 0.25 gives 0.5, and 4 *
  // 0.5 * 0.5 = 1 puts the node at full height.
  float frac = std::fmod(t * static_cast<float>(jumps_), 1.0f);
  if (t >= 1) frac = 0;
  float y = height_ * 4 * frac * (1 - frac);
  target_->setPosition(from_ + delta_ * t + Vec2{0, y});
}

void ScaleTo::startWithTarget(Node* t) {
  IntervalAction::startWithTarget(t);
  fromX_ = t->scaleX();
  fromY_ = t->scaleY();
}
void ScaleTo::update(float t) {
  if (t >= 1) {
    target_->setScale(toX_, toY_);
    return;
  }
  target_->setScale(fromX_ + (toX_ - fromX_) * t, fromY_ + (toY_ - fromY_) * t);
}

void ScaleBy::startWithTarget(Node* t) {
  IntervalAction::startWithTarget(t);
  fromX_ = t->scaleX();
  fromY_ = t->scaleY();
}
void ScaleBy::update(float t) {
  // The factor applies to the scale at the start: from 2 with factor 1.5 it ends at 3.
  float tx = fromX_ * factor_, ty = fromY_ * factor_;
  target_->setScale(fromX_ + (tx - fromX_) * t, fromY_ + (ty - fromY_) * t);
}

void RotateBy::startWithTarget(Node* t) {
  IntervalAction::startWithTarget(t);
  from_ = t->rotation();
}
void RotateBy::update(float t) { target_->setRotation(from_ + degrees_ * t); }

// The node's opacity at the start isn't read: a fade always runs over the full range, so halfway
// is 128 whatever it was before.
void FadeIn::update(float t) { target_->setOpacity(static_cast<uint8_t>(std::lround(255 * t))); }
void FadeOut::update(float t) { target_->setOpacity(static_cast<uint8_t>(std::lround(255 * (1 - t)))); }

void CallFunc::startWithTarget(Node* t) {
  Action::startWithTarget(t);
  done_ = false;
}
void CallFunc::step() {
  if (done_) return;
  // Set before the call, so a step made from inside the callback can't run it again.
  done_ = true;
  if (fn_) {
    auto fn = fn_;  // the callback may destroy this action (e.g. by stopping it)
    fn();
  }
}

void Sequence::startWithTarget(Node* t) {
  Action::startWithTarget(t);
  index_ = 0;
  // Only the first action starts here; each later one starts when reached, so it reads the pose
  // its predecessor left.
  if (!actions_.empty()) actions_[0]->startWithTarget(t);
}

void Sequence::step() {
  bool timedStepTaken = false;
  while (index_ < actions_.size()) {
    Action& a = *actions_[index_];
    if (!a.isInstant()) {
      if (timedStepTaken) return;  // the next timed action starts on the next frame
      a.step();
      timedStepTaken = true;
      if (!a.isDone()) return;
    } else {
      a.step();
    }
    ++index_;
    if (index_ < actions_.size()) actions_[index_]->startWithTarget(target_);
  }
}

int Sequence::durationFrames() const {
  int total = 0;
  // An endless action reports -1 and counts as 0 here.
  for (const auto& a : actions_) total += std::max(0, a->durationFrames());
  return total;
}

ActionPtr Sequence::clone() const {
  std::vector<ActionPtr> copies;
  for (const auto& a : actions_) copies.push_back(a->clone());
  return create(std::move(copies));
}

std::string Sequence::name() const {
  std::string s = "Sequence(";
  for (size_t i = 0; i < actions_.size(); ++i) s += (i ? "," : "") + actions_[i]->name();
  return s + ")";
}

void Spawn::startWithTarget(Node* t) {
  Action::startWithTarget(t);
  // All children read the same starting pose. Two moves side by side don't add up: each sets the
  // whole position, and the later in the list wins.
  for (auto& a : actions_) a->startWithTarget(t);
}

void Spawn::step() {
  for (auto& a : actions_)
    if (!a->isDone()) a->step();
}

bool Spawn::isDone() const {
  return std::all_of(actions_.begin(), actions_.end(), [](const ActionPtr& a) { return a->isDone(); });
}

int Spawn::durationFrames() const {
  int m = 0;
  for (const auto& a : actions_) m = std::max(m, a->durationFrames());
  return m;
}

ActionPtr Spawn::clone() const {
  std::vector<ActionPtr> copies;
  for (const auto& a : actions_) copies.push_back(a->clone());
  return create(std::move(copies));
}

std::string Spawn::name() const {
  std::string s = "Spawn(";
  for (size_t i = 0; i < actions_.size(); ++i) s += (i ? "," : "") + actions_[i]->name();
  return s + ")";
}

void RepeatForever::startWithTarget(Node* t) {
  Action::startWithTarget(t);
  inner_->startWithTarget(t);
  restart_ = false;
}

void RepeatForever::step() {
  if (restart_) {
    inner_->startWithTarget(target_);
    restart_ = false;
  }
  inner_->step();
  // The restart waits for the next step, so an inner action without frames runs once per frame
  // instead of looping here, and a repeated MoveBy continues from where it ended.
  if (inner_->isDone()) restart_ = true;
}

}  // namespace pobbly
