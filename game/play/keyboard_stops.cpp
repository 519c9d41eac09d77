// What the keyboard's highlight stands on in the game screen. A panel over the game takes the
// keyboard alone; in play (and in the countdown) the board's cells come first, as one area the
// arrows move over, then the prop buttons, the shop, the back button and the two switches, and
// the digits 1, 2 and 3 press the props where they stand.
#include "engine/core/key_focus.h"
#include "engine/render/sprite_batch.h"
#include "game/play/new_game_view.h"

namespace pobbly {

using namespace game;

namespace {

constexpr int kBoardArea = 1;

}  // namespace

bool NewGameView::addFocusStops(FocusStops& out) {
  auto panelStops = [&](Node* panel) {
    if (panel) collectFocusStops(*panel, out);
    return true;
  };
  if (nameEntryOpen == 1) return panelStops(getChildByTag(kTagNameBox));
  if (gameState == Over) return panelStops(resultPanel_.node());
  if (gameState == QuitPrompt) return panelStops(quitPrompt_.prompt());
  if (gameState == ShopOpen) return panelStops(getChildByTag(kTagShopPanel));

  // The cells, bottom row first: Tab enters the board at the cell last highlighted, else at
  // the bottom left. A cell is pressed at its centre, inside its own tile's box, wherever the
  // board stands (it comes up from below the screen in the countdown, and moves as a row rises).
  if (boardContainer) {
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const Vec2 centre = boardContainer->convertToWorldSpace(cellPosition(c, r));
        const Rect box{{centre.x - kPitch / 2, centre.y - kPitch / 2}, {kPitch, kPitch}};
        out.add({self(), cellIndex(c, r), box, centre, kBoardArea, false});
      }
    }
  }
  if (Node* panel = controlPanel()) {
    Node* props = panel->getChildByTag(kTagPropMenu);
    const size_t firstProp = out.size();
    if (props) collectFocusStops(*props, out);
    // A prop button's pressed picture is hardly told from the two it blinks between: the ring
    // shows the highlight there.
    out.useRingFrom(firstProp);
    for (const auto& child : panel->children())
      if (child.get() != props) collectFocusStops(*child, out);
    for (size_t i = 0; i < std::size(kPropButtonPlaces); ++i)
      out.addShortcut(static_cast<int>(i) + 1, panel->convertToWorldSpace(kPropButtonPlaces[i].at));
  }
  return true;
}

}  // namespace pobbly
