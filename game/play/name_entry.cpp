// The name entry over the result screen: the first new best score of a player without a name
// asks for one; confirming it stores it and uploads again under it.
#include "engine/core/director.h"
#include "engine/services/settings_store.h"
#include "game/play/new_game_view.h"
#include "game/rank/player_name.h"
#include "game/store/keys.h"

namespace pobbly {

void NewGameView::InPutGameName() {
  nameEntryOpen = 1;
  nameBox = nameEntry_.show();
}

void NewGameView::UpRank() {
  if (!nameBox) return;
  const std::string name = nameBox->text();
  // Empty, only spaces or holding control characters: no name, and the box stays open.
  if (!rank::isAcceptableName(name)) return;
  auto& settings = director_.settings();
  settings.setString(keys::kName, name);
  settings.setInt(keys::kIsTian, 1);
  settings.flush();
  nameEntry_.close();
  nameBox = nullptr;
  RankCallback();
  nameEntryOpen = 0;
}

}  // namespace pobbly
