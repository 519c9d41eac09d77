// The settings panel: the settings button slides it in from the right edge and out again. It
// holds the music and sound switches and the help and about buttons. Its first opening in a
// menu visit also completes the first-play guide.
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/services/settings_store.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "game/guide/guide_steps.h"
#include "game/guide/guide_visuals.h"
#include "game/menu/main_activity.h"
#include "game/menu/menu_constants.h"
#include "game/scene_kit/sound_switches.h"
#include "game/store/keys.h"

namespace pobbly {

using namespace menu;

namespace {

void slidePanel(Node& panel, float seconds, Vec2 to) {
  panel.stopAllActions();  // a slide still running the other way gives up
  panel.runAction(MoveTo::create(seconds, to));
}
}  // namespace

void MainActivity::ShezhiCallback() {
  auto& settings = director_.settings();
  if (!guide::letsThrough(settings.getInt(keys::kJiaocheng, 0), guide::Control::Settings)) return;
  playSoundEffect("music/click.mp3");
  if (Node* panel = getChildByTag(kTagSettingsPanel)) {
    // Judged by where the panel is now: only a panel fully open slides out; one on its way in
    // or out goes to the open place.
    slidePanel(*panel, kPanelSlideSeconds, panel->position().x == kPanelOpen.x ? kPanelClosed : kPanelOpen);
    return;
  }
  // The guide is complete: its pictures go and the value is flushed at once.
  guide::advance(director_, *this, guide::Event::SettingsOpened, guide::Where::MainMenu);
  buildSettingsPanel();
  if (Node* panel = getChildByTag(kTagSettingsPanel)) slidePanel(*panel, kPanelFirstSlideSeconds, kPanelOpen);
}

void MainActivity::buildSettingsPanel() {
  auto panel = Sprite::create(director_, "button/shezhitiao.png");
  if (!panel) return;
  panel->setPosition(kPanelClosed);
  auto& settings = director_.settings();
  auto music = makeSoundSwitch(director_, "button/music.png", "button/music-off.png",
                               settings.getBool(keys::kMusicisOpen, true), [this](MenuItem*) { MusicCallback(); });
  auto sound = makeSoundSwitch(director_, "button/sound.png", "button/sound-off.png",
                               settings.getBool(keys::kSoundisOpen, true), [this](MenuItem*) { EffectsCallback(); });
  for (auto& [toggle, at] : {std::pair{music, kMusicSwitchAt}, std::pair{sound, kSoundSwitchAt}}) {
    if (!toggle) continue;
    toggle->setPosition(at);
    toggle->setScale(kSwitchScale);
  }
  musicToggle = music.get();
  soundToggle = sound.get();
  auto help =
      MenuItemImage::create(director_, "button/help.png", "button/help1.png", [this](MenuItem*) { HelpCallback(); });
  if (help) help->setPosition(kHelpButtonAt);
  auto about = MenuItemImage::create(director_, "button/guanyu.png", "button/guanyu1.png",
                                     [this](MenuItem*) { InfoCallback(); });
  if (about) about->setPosition(kAboutButtonAt);
  auto menu = Menu::create(director_, {music, sound, help, about});
  menu->setPosition(0, 0);
  panel->addChild(menu);
  addChild(panel, kZSettingsPanel, kTagSettingsPanel);
}

void MainActivity::MusicCallback() { pressMusicSwitch(*this, "music/bg.mp3"); }
void MainActivity::EffectsCallback() { pressEffectsSwitch(*this); }

}  // namespace pobbly
