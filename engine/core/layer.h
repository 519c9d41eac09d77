// Scenes and layers. A scene is the root of what is on screen; a layer is a full-screen node
// that can take single touches and the back key while it is in the running scene.
#pragma once

#include <memory>

#include "engine/core/node.h"
#include "engine/core/touch.h"

namespace pobbly {

class Scene : public Node {
 public:
  explicit Scene(Director& director);
  static std::shared_ptr<Scene> create(Director& director) { return makeNode<Scene>(director); }
  const char* className() const override { return "Scene"; }
};

class Layer : public Node, public TouchHandler {
 public:
  explicit Layer(Director& director);
  ~Layer() override;
  static std::shared_ptr<Layer> create(Director& director) { return makeNode<Layer>(director); }
  const char* className() const override { return "Layer"; }

  // Single-touch registration, made while the layer is in the running scene. The first form
  // keeps the priority and swallowing set before (0 and no swallowing unless set).
  void setTouchEnabled(bool enabled);
  void setTouchEnabled(bool enabled, int priority, bool swallows);
  void setKeypadEnabled(bool enabled);

  void onEnter() override;
  void onExit() override;

  bool onTouchBegan(const Touch&) override { return false; }
  // The device's back key.
  virtual void onBackKey() {}

 protected:
  // Registers with the touch dispatcher; layers may override to register differently.
  virtual void registerWithTouchDispatcher();

 private:
  bool touchEnabled_ = false;
  bool keypadEnabled_ = false;
  int touchPriority_ = 0;
  bool touchSwallows_ = false;
  bool registered_ = false;
};

}  // namespace pobbly
