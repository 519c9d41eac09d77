// The guide's table against the steps at which each handler refuses to act, step by step
// over every value a stored step can take around the guide's range.
#include "game/guide/guide_steps.h"

#include <gtest/gtest.h>

#include <functional>

namespace pobbly::guide {
namespace {

TEST(GuideSteps, EachControlIsRefusedExactlyAtItsSteps) {
  struct Case {
    Control control;
    std::function<bool(int)> refusedAt;
  };
  const Case cases[] = {
      {Control::BoardTouch, [](int s) { return s == 2 || s == 4 || s == 5 || s == 6; }},
      {Control::Bomb, [](int s) { return s == 1; }},
      {Control::AirStrike, [](int s) { return s <= 2 || s == 5 || s == 6; }},
      {Control::Ice, [](int s) { return s <= 4 || s == 6; }},
      {Control::Back, [](int s) { return s <= 4; }},
      {Control::GameShop, [](int s) { return s <= 9; }},
      {Control::NewGame, [](int s) { return s == 7; }},
      {Control::Settings, [](int s) { return s <= 5; }},
      {Control::MenuShopAndRank, [](int s) { return s <= 9; }},
  };
  for (const Case& k : cases)
    for (int step = -3; step <= 25; ++step)
      EXPECT_EQ(letsThrough(step, k.control), !k.refusedAt(step))
          << "control " << static_cast<int>(k.control) << " at step " << step;
  EXPECT_TRUE(letsThrough(INT32_MAX, Control::GameShop));
  EXPECT_FALSE(letsThrough(INT32_MIN, Control::Ice));
}

TEST(GuideSteps, EachStepMovesOnWithItsOwnActionAndCompleteIsTenOrMore) {
  struct Case {
    int step;
    Event event;
    int next;
  };
  for (Case k : {Case{0, Event::NewGamePressed, 1}, Case{1, Event::GroupPopped, 2}, Case{2, Event::BombArmed, 3},
                 Case{3, Event::BombBlasted, 4}, Case{4, Event::AirStruck, 5}, Case{5, Event::IceUsed, 6},
                 Case{6, Event::BackPressed, 7}, Case{7, Event::SettingsOpened, kComplete}}) {
    EXPECT_TRUE(isStepAction(k.step, k.event)) << k.step;
    EXPECT_EQ(stepFor(k.step).next, k.next) << k.step;
  }
  EXPECT_FALSE(isStepAction(3, Event::AirStruck)) << "the air strike at step 3 is paid for";
  EXPECT_FALSE(isStepAction(8, Event::IceUsed));
  EXPECT_FALSE(isStepAction(kComplete, Event::None));
  for (int step : {9, 10, 20}) EXPECT_EQ(isComplete(step), step >= 10) << step;
  EXPECT_EQ(firstBoardRows(9), 5);
  EXPECT_EQ(firstBoardRows(kComplete), 3);
  // Only the first guided step lays the board above the shade and holds the rows.
  for (int step = 0; step <= kComplete; ++step) {
    EXPECT_EQ(stepFor(step).boardAboveShade, step == 1) << step;
    EXPECT_EQ(stepFor(step).rowsRise, step != 1) << step;
  }
}

}  // namespace
}  // namespace pobbly::guide
