/*
 * Builds the name entry on the host's layer and takes it down again. The picture and the field are
 * separate children of that layer with a tag each, so close() finds both by tag and the panel
 * keeps no pointers between the calls.
 */
#include "game/play/name_entry_panel.h"

#include "engine/core/director.h"
#include "engine/render/scale9_sprite.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "game/scene_kit/basic_activity.h"
#include "game/scene_kit/widgets.h"
#include "game/play/game_scene_constants.h"
#include "game/play/panel_host.h"

namespace pobbly {

using namespace game;

EditBox* NameEntryPanel::show() {
  BasicActivity& layer = host_.layer();
  Director& d = layer.director();
  Sprite* box = layer.addSprite("UI/shurukuang.png", kNameBoxAt, kZNameEntry);
  if (box) box->setTag(kTagNameBox);

  auto field = EditBox::create(d, kNameFieldSize, Scale9Sprite::create(d, "UI/tiao.png"));
  field->setPosition(kNameFieldAt);
  field->setFontColor(kNameTextColor);
  field->setPlaceHolder(kNamePlaceholder);
  field->setPlaceholderFontColor(kNamePlaceholderColor);
  // The text is red on the box's dark blue; the caret is white, so it shows.
  field->setCaretColor(kNameCaretColor);
  field->setMaxLength(kNameMaxCharacters);
  field->setReturnType(EditBox::ReturnType::Go);
  field->setDelegate(delegate_);
  // The layer holds the field from here on, so the plain pointer stays good after this function
  // returns. A caller must drop it once close() has run, as UpRank() does.
  EditBox* raw = field.get();
  layer.addChild(field, kZNameEntry, kTagNameField);
  raw->attachWithIME();

  // Without the picture there is no OK button, but the field is still shown and returned.
  if (box) {
    auto menu = Menu::create(d, {imageButton(d, "button/yyy1.png", "button/yyy2.png", kNameOkAt, ok_)});
    menu->setPosition(0, 0);
    box->addChild(menu);
  }
  return raw;
}

void NameEntryPanel::close() {
  BasicActivity& layer = host_.layer();
  layer.removeChildByTag(kTagNameBox, true);
  layer.removeChildByTag(kTagNameField, true);
}

}  // namespace pobbly
