// The splash: the logo picture for two seconds, then a cross-fade to the main menu. It takes
// neither touches nor keys, so it cannot be skipped.
#pragma once

#include <memory>

#include "game/scene_kit/basic_activity.h"

namespace pobbly {

class Logo : public BasicActivity {
 public:
  static constexpr float kShownSeconds = 2.0f;
  static constexpr const char* kPicture = "UI/Logo.png";

  explicit Logo(Director& director) : BasicActivity(director) {}
  const char* className() const override { return "Logo"; }
  static std::shared_ptr<Logo> create(Director& director) { return createLayer<Logo>(director); }
  static std::shared_ptr<Scene> scene(Director& director) { return sceneWith<Logo>(director); }

  bool init() override;
  // Shows the logo and starts its timing.
  void addActivity();
  // Goes to the main menu.
  void FinishCallback();
};

}  // namespace pobbly
