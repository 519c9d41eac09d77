// The first-play guide on screen: what a scene shows of its step when it is built, and what
// an expected action does (the next step recorded, the old visuals gone, the new ones shown).
// The same for both scenes; what to show comes from the guide's table (guide_steps.h).
#pragma once

#include "game/guide/guide_steps.h"

namespace pobbly {
class Director;
class Node;
}  // namespace pobbly

namespace pobbly::guide {

// A scene of `here` is being built, before anything of it reads the step: a guided game left
// otherwise than by its back button starts again (stepOnBuild), recorded and flushed at once.
void startScene(Director& director, Where here);

// A scene of `here` is being built: the stored step's visuals, when its row shows them on a
// new scene of this kind.
void showOnBuild(Director& director, Node& layer, Where here);

// The event happened in a scene of `here`. When it moves the guide on from the stored step,
// the next step is recorded (and flushed where the table says), the visuals the event clears
// go, and when the next step happens in this same scene, its pointer (if there is one) moves
// and its visuals are shown. Returns whether the guide moved on.
bool advance(Director& director, Node& layer, Event event, Where here);

// The visuals added to the layer, in order; those of a missing parent, or whose picture
// cannot be loaded, are left out.
void show(Director& director, Node& layer, std::span<const Visual> visuals);

}  // namespace pobbly::guide
