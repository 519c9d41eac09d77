/*
 * Ties touch and back-key registration to the time a layer spends in the running scene. The
 * setters store the wish and register or withdraw at once only while the layer runs. Otherwise
 * onEnter registers and onExit withdraws, and the stored wish stays for the next entry.
 */
#include "engine/core/layer.h"

#include "engine/core/director.h"

namespace pobbly {

Scene::Scene(Director& director) : Node(director) {
  setContentSize(director.designSize());
  setAnchorPoint({0.5f, 0.5f});
  setIgnoreAnchorForPosition(true);
}

Layer::Layer(Director& director) : Node(director) {
  setContentSize(director.designSize());
  setAnchorPoint({0.5f, 0.5f});
  setIgnoreAnchorForPosition(true);
}

Layer::~Layer() {
  // Normally unregistered on exit; a layer destroyed while registered must not stay behind.
  if (registered_) director_.touchDispatcher().remove(this);
  if (keypadEnabled_) director_.removeKeypadLayer(this);
}

void Layer::setTouchEnabled(bool enabled, int priority, bool swallows) {
  touchPriority_ = priority;
  touchSwallows_ = swallows;
  setTouchEnabled(enabled);
}

void Layer::setTouchEnabled(bool enabled) {
  // An already enabled layer returns here: a changed priority or swallowing is stored, but used
  // only at the next registration.
  if (enabled == touchEnabled_) return;
  touchEnabled_ = enabled;
  if (!isRunning()) return;
  if (enabled) {
    registerWithTouchDispatcher();
  } else if (registered_) {
    director_.touchDispatcher().remove(this);
    registered_ = false;
  }
}

void Layer::registerWithTouchDispatcher() {
  director_.touchDispatcher().add(this, weak_from_this(), touchPriority_, touchSwallows_);
  registered_ = true;
}

void Layer::setKeypadEnabled(bool enabled) {
  if (enabled == keypadEnabled_) return;
  keypadEnabled_ = enabled;
  if (!isRunning()) return;
  if (enabled)
    director_.addKeypadLayer(this);
  else
    director_.removeKeypadLayer(this);
}

void Layer::onEnter() {
  // Registering comes before the base call that enters the children, so a layer registers ahead of
  // layers among its descendants.
  if (touchEnabled_ && !registered_) registerWithTouchDispatcher();
  if (keypadEnabled_) director_.addKeypadLayer(this);
  Node::onEnter();
}

void Layer::onExit() {
  if (registered_) {
    director_.touchDispatcher().remove(this);
    registered_ = false;
  }
  if (keypadEnabled_) director_.removeKeypadLayer(this);
  Node::onExit();
}

}  // namespace pobbly
