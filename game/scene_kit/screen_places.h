// The design screen every scene is laid out on: 480 x 854 points, (0, 0) at the bottom left.
#pragma once

#include "engine/core/geometry.h"

namespace pobbly {

inline constexpr Size kDesignSize{480, 854};
// Its centre, where the full-screen pictures go: backdrops, shades, panels and prompts.
inline constexpr Vec2 kScreenCentre{kDesignSize.width / 2, kDesignSize.height / 2};

}  // namespace pobbly
