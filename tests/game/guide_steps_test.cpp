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
    int next;  // -1: the event does not move the guide on
    bool free;
  };
  for (Case k :
       {Case{0, Event::NewGamePressed, 1, false}, Case{1, Event::GroupPopped, 2, false},
        Case{2, Event::BombArmed, 3, true}, Case{3, Event::BombBlasted, 4, true}, Case{4, Event::AirStruck, 5, true},
        Case{5, Event::IceUsed, 6, true}, Case{5, Event::BackPressed, 7, false}, Case{6, Event::BackPressed, 7, false},
        Case{9, Event::BackPressed, 7, false}, Case{6, Event::SettingsOpened, kComplete, false},
        Case{7, Event::SettingsOpened, kComplete, false}, Case{25, Event::SettingsOpened, kComplete, false},
        // The ice of a game continued after the guided one is paid and goes back to step 6.
        Case{7, Event::IceUsed, 6, false}, Case{9, Event::IceUsed, 6, false}, Case{3, Event::AirStruck, -1, false},
        Case{2, Event::GroupPopped, -1, false}, Case{4, Event::BackPressed, -1, false},
        Case{10, Event::IceUsed, -1, false}, Case{kComplete, Event::None, -1, false},
        Case{1, Event::BombArmed, -1, false}}) {
    const Advance* a = advanceOn(k.step, k.event);
    ASSERT_EQ(a != nullptr, k.next >= 0) << k.step << " " << static_cast<int>(k.event);
    if (a) {
      EXPECT_EQ(a->next, k.next) << k.step;
    }
    EXPECT_EQ(isStepAction(k.step, k.event), k.free) << k.step << " " << static_cast<int>(k.event);
  }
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
