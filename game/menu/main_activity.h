// The main menu: the background, the player panel with the coin balance and the name, five
// buttons (new game, continue, settings, rank, shop), a bird flying across every three
// seconds and, at two steps of the first-play guide, the guide's pictures. From here a game is
// started or continued, the settings panel slides in (music and sound switches, help, about),
// and the back key opens the exit box.
//
// `menuActive` gates the menu: 1 while it accepts input, 0 while a dialog is open or a game
// is being started. New game, continue, rank, shop, the back key, help and about test it; the
// settings button and the dialogs' own buttons do not.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/ui/scroll_view.h"
#include "game/scene_kit/basic_activity.h"
#include "game/scene_kit/scene_change.h"
#include "game/rank/proof_poster.h"
#include "game/menu/menu_constants.h"
#include "game/rank/rank_protocol.h"
#include "game/shop/prop_shop.h"

namespace pobbly {

class MenuItemToggle;
struct HttpResponse;
class MenuItemSprite;

class MainActivity : public BasicActivity, public ScrollViewDelegate, public ShopHost {
 public:
  explicit MainActivity(Director& director) : BasicActivity(director) {}
  const char* className() const override { return "MainActivity"; }
  static std::shared_ptr<MainActivity> create(Director& director) { return createLayer<MainActivity>(director); }
  static std::shared_ptr<Scene> scene(Director& director) { return sceneWith<MainActivity>(director); }

  bool init() override;
  // The exit box.
  void onBackKey() override;
  // What the keyboard's highlight can stand on: an open dialog's buttons alone, otherwise the
  // menu's buttons and then the settings panel's while it is in view.
  bool addFocusStops(FocusStops& out) override;
  // The help text's scroll view tells of its scrolling; the menu has nothing to do then.
  void scrollViewDidScroll(ScrollView*) override {}

  // --- the screen, the games and the bird ---
  void addActivity();
  void newGameCallback();
  void NewYesCallback();
  void NewNoCallback();
  void jixvGameCallvack();
  void BirdAction();
  void ActionFinshcallback(Node* bird);
  // --- the rank board ---
  void RankCallback();
  void HttpJsonRank();
  void HttpCallback(const HttpResponse& response);
  void GuanbiRank();
  void WangluoYes();
  // --- proofs an earlier game could not deliver ---
  // The first main menu of a run (after the splash): when proofs are kept, the best score is
  // uploaded again and, once that is answered, the kept proofs are posted.
  void postKeptProofs();
  // --- the prop shop ---
  void ShangchengCallback();
  void GuanBiSHangChengCallcback();
  PropShop& shop() { return shop_; }
  BasicActivity& layer() override { return *this; }
  bool shopMayOpen() override;
  void shopOpened() override { menuActive = 0; }
  void shopClosed() override { menuActive = 1; }
  // The coin balance in the player panel, from the store.
  void refreshCounts() override;

  // --- the settings panel and its switches ---
  void ShezhiCallback();
  void MusicCallback();
  void EffectsCallback();

  // --- the exit box, help and about ---
  void EscCallback();
  void QiteCallback();
  void HelpCallback();
  void GuanbiHelp();
  void InfoCallback();
  void guanbiInfo();

  int32_t isMenuActive() const { return menuActive; }

  // The leaders of the last rank replies: kept for the menu's life, an entry keeping its value
  // until a reply fills it again (an empty name and 0 before any has).
  rank::RankEntries rankEntries;
  int32_t myRank = 0;  // the player's place; 0 for none
  // The settings panel's switches once it is built.
  MenuItemToggle* musicSwitch() const { return musicToggle; }
  MenuItemToggle* soundSwitch() const { return soundToggle; }

 private:
  void showOverwritePrompt();
  void buildSettingsPanel();
  void showNetworkError();
  void showBoard();
  // Stores "Enter" (and "Dangqian" for a new game), flushes and starts the game scene.
  void startGame(SceneChange how);

  int32_t menuActive = 0;
  MenuItemToggle* musicToggle = nullptr;
  MenuItemToggle* soundToggle = nullptr;
  PropShop shop_{*this, kMainMenuShop};
  ProofPoster proofPoster_{*this};
};

}  // namespace pobbly
