// Actions: changes of a node spread over whole frames of 1/60 s. An action steps once per
// frame while its node is active, starting on the frame after it was run. Durations are
// rounded to whole frames (0.15 s is 9 frames, 0.5 s is 30).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace pobbly {

class Node;

// Whole frames of the fixed 1/60 s step for a duration in seconds (0 for none or less).
int framesFor(double seconds);
// The same for a period, which lasts at least one frame: timers' intervals, transitions,
// particle emissions and the periodic pictures.
int periodFramesFor(double seconds);

class Action {
 public:
  virtual ~Action() = default;
  // Called once, right before the first step.
  virtual void startWithTarget(Node* target) { target_ = target; }
  // Advances one frame.
  virtual void step() = 0;
  virtual bool isDone() const = 0;
  // A fresh copy that has not started (used by repeats).
  virtual std::shared_ptr<Action> clone() const = 0;
  virtual std::string name() const = 0;
  // Instant actions run completely within one step of their sequence.
  virtual bool isInstant() const { return false; }
  virtual int durationFrames() const = 0;

  Node* target() const { return target_; }
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  bool started() const { return target_ != nullptr; }

 protected:
  Node* target_ = nullptr;
  int tag_ = -1;
};

using ActionPtr = std::shared_ptr<Action>;

// An action that spreads update(t), t from 1/frames to 1, over its frames.
class IntervalAction : public Action {
 public:
  explicit IntervalAction(float seconds) : frames_(framesFor(seconds)) {}
  void startWithTarget(Node* t) override;
  void step() override;
  bool isDone() const override { return elapsed_ >= frames_ && stepped_; }
  int durationFrames() const override { return frames_; }

 protected:
  virtual void update(float t) = 0;
  int frames_;
  int elapsed_ = 0;
  bool stepped_ = false;
};

class MoveTo : public IntervalAction {
 public:
  MoveTo(float seconds, Vec2 to) : IntervalAction(seconds), to_(to) {}
  static ActionPtr create(float s, Vec2 to) { return std::make_shared<MoveTo>(s, to); }
  void startWithTarget(Node* t) override;
  ActionPtr clone() const override { return create(frames_ / 60.0f, to_); }
  std::string name() const override { return "MoveTo"; }

 protected:
  void update(float t) override;
  Vec2 to_, from_;
};

class MoveBy : public IntervalAction {
 public:
  MoveBy(float seconds, Vec2 delta) : IntervalAction(seconds), delta_(delta) {}
  static ActionPtr create(float s, Vec2 d) { return std::make_shared<MoveBy>(s, d); }
  void startWithTarget(Node* t) override;
  ActionPtr clone() const override { return create(frames_ / 60.0f, delta_); }
  std::string name() const override { return "MoveBy"; }

 protected:
  void update(float t) override;
  Vec2 delta_, from_;
};

// Moves by delta while hopping: each of the jumps rises height points and comes back down.
class JumpBy : public IntervalAction {
 public:
  JumpBy(float seconds, Vec2 delta, float height, int jumps)
      : IntervalAction(seconds), delta_(delta), height_(height), jumps_(jumps) {}
  static ActionPtr create(float s, Vec2 d, float h, int j) { return std::make_shared<JumpBy>(s, d, h, j); }
  void startWithTarget(Node* t) override;
  ActionPtr clone() const override { return create(frames_ / 60.0f, delta_, height_, jumps_); }
  std::string name() const override { return "JumpBy"; }

 protected:
  void update(float t) override;
  Vec2 delta_, from_;
  float height_;
  int jumps_;
};

class ScaleTo : public IntervalAction {
 public:
  ScaleTo(float seconds, float scale) : IntervalAction(seconds), toX_(scale), toY_(scale) {}
  static ActionPtr create(float s, float scale) { return std::make_shared<ScaleTo>(s, scale); }
  void startWithTarget(Node* t) override;
  ActionPtr clone() const override { return create(frames_ / 60.0f, toX_); }
  std::string name() const override { return "ScaleTo"; }

 protected:
  void update(float t) override;
  float toX_, toY_, fromX_ = 1, fromY_ = 1;
};

class ScaleBy : public IntervalAction {
 public:
  ScaleBy(float seconds, float factor) : IntervalAction(seconds), factor_(factor) {}
  static ActionPtr create(float s, float f) { return std::make_shared<ScaleBy>(s, f); }
  void startWithTarget(Node* t) override;
  ActionPtr clone() const override { return create(frames_ / 60.0f, factor_); }
  std::string name() const override { return "ScaleBy"; }

 protected:
  void update(float t) override;
  float factor_, fromX_ = 1, fromY_ = 1;
};

// Clockwise degrees.
class RotateBy : public IntervalAction {
 public:
  RotateBy(float seconds, float degrees) : IntervalAction(seconds), degrees_(degrees) {}
  static ActionPtr create(float s, float d) { return std::make_shared<RotateBy>(s, d); }
  void startWithTarget(Node* t) override;
  ActionPtr clone() const override { return create(frames_ / 60.0f, degrees_); }
  std::string name() const override { return "RotateBy"; }

 protected:
  void update(float t) override;
  float degrees_, from_ = 0;
};

class FadeIn : public IntervalAction {
 public:
  using IntervalAction::IntervalAction;
  static ActionPtr create(float s) { return std::make_shared<FadeIn>(s); }
  ActionPtr clone() const override { return create(frames_ / 60.0f); }
  std::string name() const override { return "FadeIn"; }

 protected:
  void update(float t) override;
};

class FadeOut : public IntervalAction {
 public:
  using IntervalAction::IntervalAction;
  static ActionPtr create(float s) { return std::make_shared<FadeOut>(s); }
  ActionPtr clone() const override { return create(frames_ / 60.0f); }
  std::string name() const override { return "FadeOut"; }

 protected:
  void update(float t) override;
};

class DelayTime : public IntervalAction {
 public:
  using IntervalAction::IntervalAction;
  static ActionPtr create(float s) { return std::make_shared<DelayTime>(s); }
  ActionPtr clone() const override { return create(frames_ / 60.0f); }
  std::string name() const override { return "DelayTime"; }

 protected:
  void update(float) override {}
};

// Runs a function once; within a sequence it runs in the frame the previous action ends.
class CallFunc : public Action {
 public:
  explicit CallFunc(std::function<void()> fn, std::string label = "CallFunc")
      : fn_(std::move(fn)), label_(std::move(label)) {}
  static ActionPtr create(std::function<void()> fn, std::string label = "CallFunc") {
    return std::make_shared<CallFunc>(std::move(fn), std::move(label));
  }
  void startWithTarget(Node* t) override;
  void step() override;
  bool isDone() const override { return done_; }
  bool isInstant() const override { return true; }
  int durationFrames() const override { return 0; }
  ActionPtr clone() const override { return create(fn_, label_); }
  std::string name() const override { return label_; }

 private:
  std::function<void()> fn_;
  std::string label_;
  bool done_ = false;
};

// Runs its actions one after another. An action that ends in a frame is followed in the same
// frame by the instant actions after it; the next timed action starts on the next frame.
class Sequence : public Action {
 public:
  explicit Sequence(std::vector<ActionPtr> actions) : actions_(std::move(actions)) {}
  static ActionPtr create(std::vector<ActionPtr> actions) { return std::make_shared<Sequence>(std::move(actions)); }
  void startWithTarget(Node* t) override;
  void step() override;
  bool isDone() const override { return index_ >= actions_.size(); }
  int durationFrames() const override;
  ActionPtr clone() const override;
  std::string name() const override;
  const std::vector<ActionPtr>& actions() const { return actions_; }

 private:
  std::vector<ActionPtr> actions_;
  size_t index_ = 0;
};

// Runs its actions together; done when the longest is.
class Spawn : public Action {
 public:
  explicit Spawn(std::vector<ActionPtr> actions) : actions_(std::move(actions)) {}
  static ActionPtr create(std::vector<ActionPtr> actions) { return std::make_shared<Spawn>(std::move(actions)); }
  void startWithTarget(Node* t) override;
  void step() override;
  bool isDone() const override;
  int durationFrames() const override;
  ActionPtr clone() const override;
  std::string name() const override;
  const std::vector<ActionPtr>& actions() const { return actions_; }

 private:
  std::vector<ActionPtr> actions_;
};

// Restarts its action on the frame after each run ends, forever.
class RepeatForever : public Action {
 public:
  explicit RepeatForever(ActionPtr inner) : inner_(std::move(inner)) {}
  static ActionPtr create(ActionPtr inner) { return std::make_shared<RepeatForever>(std::move(inner)); }
  void startWithTarget(Node* t) override;
  void step() override;
  bool isDone() const override { return false; }
  int durationFrames() const override { return -1; }
  ActionPtr clone() const override { return create(inner_->clone()); }
  std::string name() const override { return "RepeatForever(" + inner_->name() + ")"; }
  const Action& inner() const { return *inner_; }

 private:
  ActionPtr inner_;
  bool restart_ = false;
};

}  // namespace pobbly
