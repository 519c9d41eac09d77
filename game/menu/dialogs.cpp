// The main menu's dialogs: the exit box that the back key slides in (stay, or leave the
// application), the help box with its scrolling picture, and the about box. Each opening
// needs menuActive and clears it, so only one is open at a time; each closing sets it again.
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "engine/ui/scroll_view.h"
#include "game/menu/main_activity.h"
#include "game/menu/menu_constants.h"
#include "game/scene_kit/screen_places.h"

namespace pobbly {

using namespace menu;

namespace {

void slideBox(Node& box, Vec2 to) {
  box.stopAllActions();
  box.runAction(MoveTo::create(kExitBoxSlideSeconds, to));
}

// A menu at (0, 0) on the dialog with one close button.
void addCloseButton(Director& d, Node& dialog, Vec2 at, MenuCallback close) {
  auto item = MenuItemImage::create(d, "button/guanbi.png", "button/guanbi.png", std::move(close));
  if (!item) return;
  item->setPosition(at);
  auto menu = Menu::create(d, {item});
  menu->setPosition(0, 0);
  dialog.addChild(menu, kZDialogClose);
}

}  // namespace

void MainActivity::onBackKey() {
  if (menuActive == 0) return;
  menuActive = 0;
  playSoundEffect("music/click.mp3");
  // Built once per menu and reused: after "stay" it waits off screen.
  if (Node* box = getChildByTag(kTagExitBox)) {
    slideBox(*box, kExitBoxOpen);
    return;
  }
  auto box = Sprite::create(director_, "UI/M_Qite.png");
  if (!box) {
    menuActive = 1;  // no box to close again: the menu stays usable
    return;
  }
  box->setPosition(kExitBoxBuilt);
  box->setScale(kExitBoxScale);
  auto button = [this](const char* normal, const char* pressed, Vec2 at, void (MainActivity::*op)()) {
    auto item = MenuItemImage::create(director_, normal, pressed, [this, op](MenuItem*) { (this->*op)(); });
    if (item) {
      item->setPosition(at);
      item->setScale(kExitButtonScale);
    }
    return item;
  };
  auto menu = Menu::create(director_,
                           {button("button/zaiwan.png", "button/zaiwan1.png", kExitStayAt, &MainActivity::EscCallback),
                            button("button/yihui.png", "button/yihui1.png", kExitQuitAt, &MainActivity::QiteCallback)});
  menu->setPosition(0, 0);
  box->addChild(menu, kZExitMenu);
  Node* raw = box.get();
  addChild(std::move(box), kZExitBox, kTagExitBox);
  slideBox(*raw, kExitBoxOpen);
}

void MainActivity::EscCallback() {
  menuActive = 1;
  playSoundEffect("music/click.mp3");
  if (Node* box = getChildByTag(kTagExitBox)) slideBox(*box, kExitBoxClosed);
}

void MainActivity::QiteCallback() {
  playSoundEffect("music/click.mp3");
  changeScene(director_, SceneChange::MenuLeave);
}

void MainActivity::HelpCallback() {
  if (menuActive == 0) return;
  menuActive = 0;
  playSoundEffect("music/click.mp3");

  auto content = Layer::create(director_);
  if (auto picture = Sprite::create(director_, "UI/help.png")) {
    picture->setPosition(kHelpPictureAt);
    content->addChild(picture, 0);
  }
  content->setAnchorPoint({0, 0});
  content->setPosition(0, 0);

  Sprite* frame = addSprite("UI/helpkuang.png", kScreenCentre, kZDialog);
  if (!frame) {
    menuActive = 1;  // no frame, no close button: the box is not opened
    return;
  }
  frame->setTag(kTagHelpFrame);
  addCloseButton(director_, *frame, kHelpCloseAt, [this](MenuItem*) { GuanbiHelp(); });

  auto view = ScrollView::create(director_, kHelpViewSize);
  view->setPosition(kHelpViewAt);
  addChild(view, kZHelpView);
  view->setBounceable(false);
  view->setDirection(ScrollDirection::Vertical);
  view->setContainer(content);
  view->setContentSize(kHelpContentSize);
  view->setContentOffset(kHelpOpensAt);
  view->setTag(kTagHelpView);
  view->setTouchEnabled(true);
  view->setDelegate(this);
}

void MainActivity::GuanbiHelp() {
  menuActive = 1;
  playSoundEffect("music/click.mp3");
  removeChildByTag(kTagHelpFrame, true);
  removeChildByTag(kTagHelpView, true);
}

void MainActivity::InfoCallback() {
  if (menuActive == 0) return;
  menuActive = 0;
  playSoundEffect("music/click.mp3");
  if (Sprite* box = addSprite("UI/info.png", kScreenCentre, kZDialog)) {
    box->setTag(kTagAboutBox);
    addCloseButton(director_, *box, kAboutCloseAt, [this](MenuItem*) { guanbiInfo(); });
  } else {
    menuActive = 1;  // nothing to close: the menu stays usable
  }
}

void MainActivity::guanbiInfo() {
  menuActive = 1;
  playSoundEffect("music/click.mp3");
  removeChildByTag(kTagAboutBox, true);
}

}  // namespace pobbly
