// The bomb: the button arms it, the next touch on a tile marks the 3 x 3 block around it, and
// releasing that touch blows the block up.
#include "engine/core/director.h"
#include "engine/render/label_atlas.h"
#include "engine/render/sprite.h"
#include "engine/services/settings_store.h"
#include "game/board/new_game_view.h"
#include "game/props/blinking_cells.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

namespace {
// The touched cell first, then its neighbours in this order.
constexpr int kBlock[9][2] = {{0, 0}, {0, 1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}, {0, -1}, {-1, -1}, {1, -1}};
constexpr Vec2 kBombButtonAt{60, 110};
}  // namespace

// The armed highlight over the bomb button.
static std::shared_ptr<Sprite> bombHighlight(Director& d) {
  // The initial cell is also the first frame of the blink, so nothing jumps when the animation
  // starts.
  auto s = blinkingCells(d, "button/buttond.png", {100, 0}, {100, 0}, {300, 0});
  if (s) {
    s->setPosition(kBombButtonAt);
    s->setScale(0.9f);
  }
  return s;
}

// A press arms the bomb, and a press while it is armed disarms it again. Neither costs a bomb: the
// count falls only in bombBlast.
void NewGameView::BombCallback() {
  auto& settings = director_.settings();
  int32_t guide = settings.getInt(keys::kJiaocheng, 0);
  if (gameState == Starting || gameState == QuitPrompt || gameState == Over || gameState == ShopOpen || guide == 1)
    return;
  int32_t bombs = settings.getInt(keys::kBombCount, keys::kPropCountDefault);
  // With no bombs left the press goes to the shop operations instead, except at guide value 2,
  // where the bomb can be armed with a count of 0.
  if (bombs <= 0 && guide != 2) {
    GuanBiSHangChengCallcback();
    ShangChengCallback();
    return;
  }
  Node* panel = controlPanel();
  if (bombArmed == 1) {
    bombArmed = 0;
    if (panel) panel->removeChildByTag(kTagBombHighlight, true);
  } else {
    bombArmed = 1;
    if (panel)
      if (auto h = bombHighlight(director_)) panel->addChild(h, 1, kTagBombHighlight);
  }
}

// Offsets that leave the board or meet no tile are skipped, so a touch at (0, 0) marks at most
// four cells: itself, (0, 1), (1, 1) and (1, 0).
void NewGameView::BoomCallback(int column, int row) {
  for (const auto& d : kBlock) {
    int c = column + d[0], r = row + d[1];
    if (c < 0 || c >= kColumns || r < 0 || r >= kRows || !tileAt(c, r)) continue;
    isSelect[cellIndex(c, r)] = 1;
    Dese(tileAt(c, r));
  }
}

void NewGameView::bombBlast(const Touch& touch) {
  auto& settings = director_.settings();
  playSoundEffect("music/zhadan.mp3");
  bombArmed = 0;
  fallingCount = 0;
  if (Node* panel = controlPanel()) panel->removeChildByTag(kTagBombHighlight, true);
  int32_t guide = settings.getInt(keys::kJiaocheng, 0);
  int32_t bombs = settings.getInt(keys::kBombCount, keys::kPropCountDefault);
  int32_t allowance = settings.getInt(keys::kDaojv, keys::kDaojvDefault);
  // At guide value 3 the blast is free: the bomb count is written back as it was read and the
  // allowance stays. Otherwise both fall by one, so 3 bombs become 2.
  if (guide != 3) {
    --bombs;
    settings.setInt(keys::kDaojv, allowance - 1);
    settings.flush();
    schedule("UPdaoJVshiyong", 0, [this] { UPdaoJVshiyong(); });
  }
  settings.setInt(keys::kBombCount, bombs);
  settings.flush();
  refreshNumber(controlPanel(), kTagBombCount, bombs, {145, 110}, 0.75f, 0);
  EliminateExpression(touch);
  // The call does the work, so the body is empty; it repeats until FallEliminate1 returns false,
  // and only then are the selection and the touch reset.
  while (FallEliminate1()) {
  }
  ResetIsSelect();
  touchActive = 0;
}

}  // namespace pobbly
