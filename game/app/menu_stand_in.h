// The main menu is not built yet. Until it is, every way that leads to it (the launch, leaving a
// game, the result panel's back button) opens a game scene instead, deciding as the menu's
// buttons would: a saved game is continued, otherwise a new game starts with the score at 0.
#pragma once

#include <memory>

namespace pobbly {

class Director;
class Scene;

std::shared_ptr<Scene> gameSceneInPlaceOfTheMenu(Director& director);

}  // namespace pobbly
