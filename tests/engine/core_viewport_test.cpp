// Where the design area lies on a drawing surface, and how a point on the surface maps back
// to design points: exact fit fills the surface, show all keeps the proportion between bars.
#include <gtest/gtest.h>

#include "engine/core/view.h"

namespace pobbly {
namespace {

TEST(Viewport, ShowAllCentresTheLargestAreaOfTheDesignsProportion) {
  struct Case {
    const char* what;
    int w, h;
    ResolutionPolicy policy;
    int x, y, width, height;
  };
  const Case cases[] = {
      {"the design's own size", 480, 854, ResolutionPolicy::ShowAll, 0, 0, 480, 854},
      {"wide: bars left and right", 854, 480, ResolutionPolicy::ShowAll, 292, 0, 270, 480},
      {"tall: bars above and below", 480, 1000, ResolutionPolicy::ShowAll, 0, 73, 480, 854},
      {"full HD screen", 1920, 1080, ResolutionPolicy::ShowAll, 656, 0, 607, 1080},
      {"twice the design", 960, 1708, ResolutionPolicy::ShowAll, 0, 0, 960, 1708},
      {"exact fit ignores the proportion", 854, 480, ResolutionPolicy::ExactFit, 0, 0, 854, 480},
      {"a surface of one pixel", 1, 1, ResolutionPolicy::ShowAll, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    Viewport v = Viewport::fit({480, 854}, c.w, c.h, c.policy);
    EXPECT_EQ(v.x, c.x) << c.what;
    EXPECT_EQ(v.y, c.y) << c.what;
    EXPECT_EQ(v.width, c.width) << c.what;
    EXPECT_EQ(v.height, c.height) << c.what;
  }
}

TEST(Viewport, SurfacePointsMapThroughTheSameRectangleToDesignPoints) {
  Viewport v = Viewport::fit({480, 854}, 854, 480, ResolutionPolicy::ShowAll);  // x 292..562
  // Surface y grows downwards and design y upwards, so the top edge maps to 854. The middle is
  // (427 - 292) / 270 x 480 = 240.
  Vec2 topLeft = v.toDesign(292, 0), bottomRight = v.toDesign(562, 480), middle = v.toDesign(427, 240);
  EXPECT_NEAR(topLeft.x, 0, 0.01);
  EXPECT_NEAR(topLeft.y, 854, 0.01);
  EXPECT_NEAR(bottomRight.x, 480, 0.01);
  EXPECT_NEAR(bottomRight.y, 0, 0.01);
  EXPECT_NEAR(middle.x, 240, 0.01);
  EXPECT_NEAR(middle.y, 427, 0.01);
  // Points outside the area are not clamped: (100 - 292) / 270 x 480 is about -341.
  EXPECT_LT(v.toDesign(100, 240).x, 0) << "a point on the left bar is left of the design area";

  DrawingView view;
  view.setFrameSize(854, 480);
  view.setDesignResolution({480, 854}, ResolutionPolicy::ExactFit);
  EXPECT_NEAR(view.toDesign(427, 240).x, 240, 0.01);
  EXPECT_NEAR(view.toDesign(100, 240).x, 100 * 480.0 / 854, 0.01) << "exact fit: the game's own policy";
  // Overrides the exact fit set above and takes effect without setting the frame size again.
  view.setKeepProportion(true);
  EXPECT_LT(view.toDesign(100, 240).x, 0) << "a window keeps the proportion whatever the policy";
  EXPECT_EQ(view.viewport().x, 292);
}

}  // namespace
}  // namespace pobbly
