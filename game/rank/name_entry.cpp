// The name entry over the result screen: the first new best score of a player without a name
// asks for one; confirming it stores it and uploads again under it.
#include "engine/core/director.h"
#include "engine/render/scale9_sprite.h"
#include "engine/render/sprite.h"
#include "engine/services/settings_store.h"
#include "engine/ui/edit_box.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "game/board/new_game_view.h"
#include "game/rank/player_name.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace game;

void NewGameView::InPutGameName() {
  nameEntryOpen = 1;
  Sprite* box = addSprite("UI/shurukuang.png", kNameBoxAt, kZNameEntry);
  if (box) box->setTag(kTagNameBox);

  const Size window = director_.designSize();
  auto field = EditBox::create(director_, kNameFieldSize, Scale9Sprite::create(director_, "UI/tiao.png"));
  field->setPosition(window.width / 2, window.height / 2 + 80);
  field->setFontColor(kNameTextColor);
  field->setPlaceHolder(kNamePlaceholder);
  field->setPlaceholderFontColor(kNamePlaceholderColor);
  field->setMaxLength(kNameMaxCharacters);
  field->setReturnType(EditBox::ReturnType::Go);
  field->setInputMode(EditBox::InputMode::SingleLine);
  field->setDelegate(this);
  nameBox = field.get();
  addChild(field, kZNameEntry, kTagNameField);
  // The keyboard (or the platform's dialog) comes up with the box: the player types at once.
  nameBox->attachWithIME();

  if (box) {
    auto ok = MenuItemImage::create(director_, "button/yyy1.png", "button/yyy2.png", [this](MenuItem*) { UpRank(); });
    if (ok) ok->setPosition(kNameOkAt);
    auto menu = Menu::create(director_, {ok});
    menu->setPosition(0, 0);
    box->addChild(menu);
  }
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
  removeChildByTag(kTagNameBox, true);
  removeChildByTag(kTagNameField, true);
  nameBox = nullptr;
  RankCallback();
  nameEntryOpen = 0;
}

}  // namespace pobbly
