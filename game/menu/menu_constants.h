// Tags, z-orders, places and timings of the main menu, named once.
#pragma once

#include "engine/core/geometry.h"
#include "game/guide/guide_steps.h"
#include "game/scene_kit/control_places.h"
#include "game/shop/shop_layout.h"

namespace pobbly::menu {

// The screen.
inline constexpr int kTagPlayerPanel = 101;
inline constexpr int kTagShopPanel = 1235;
inline constexpr int kTagCoinBalance = 102;  // child of the player panel
inline constexpr Vec2 kPlayerPanelAt{180, 780};
inline constexpr Vec2 kCoinBalanceAt{200, 22};  // in the panel
inline constexpr float kCoinBalanceScale = 0.75f;
inline constexpr Vec2 kPlayerNameAt{200, 75};  // in the panel
inline constexpr float kPlayerNameSize = 35;
inline constexpr int kZButtonMenu = 10;
inline constexpr int kTagButtonMenu = 1236;
inline constexpr Vec2 kContinueAt{245, 230};
inline constexpr Vec2 kSettingsAt{425, 57};
inline constexpr Vec2 kRankAt{430, 780};
inline constexpr Vec2 kShopAt{60, 140};

// The overwrite prompt.
inline constexpr int kZOverwritePrompt = 1000;
inline constexpr Vec2 kPromptYesAt{120, 80};  // on the prompt
inline constexpr Vec2 kPromptNoAt{260, 80};

// The bird.
inline constexpr float kBirdEverySeconds = 3.0f;
inline constexpr float kBirdFlightSeconds = 2.5f;
inline constexpr Vec2 kBirdFrom{0, 550};
inline constexpr Vec2 kBirdFlight{600, 0};
inline constexpr int kZBird = 100;

// The settings panel.
inline constexpr int kTagSettingsPanel = 1234;
inline constexpr int kZSettingsPanel = 9;
inline constexpr Vec2 kPanelClosed{600, 58};
inline constexpr Vec2 kPanelOpen{210, 58};
inline constexpr float kPanelFirstSlideSeconds = 0.3f;
inline constexpr float kPanelSlideSeconds = 0.5f;
inline constexpr float kSwitchScale = 0.75f;
inline constexpr Vec2 kMusicSwitchAt{60, 50};  // on the panel
inline constexpr Vec2 kSoundSwitchAt{130, 50};
inline constexpr Vec2 kHelpButtonAt{200, 50};
inline constexpr Vec2 kAboutButtonAt{270, 50};

// The exit box.
inline constexpr int kTagExitBox = 11000;
inline constexpr int kZExitBox = 11;
inline constexpr int kZExitMenu = 12;  // on the box
inline constexpr Vec2 kExitBoxBuilt{1000, 400};
inline constexpr Vec2 kExitBoxOpen{240, 400};
inline constexpr Vec2 kExitBoxClosed{1000, 480};
inline constexpr float kExitBoxScale = 1.2f;
inline constexpr float kExitBoxSlideSeconds = 0.3f;
inline constexpr float kExitButtonScale = 0.8f;
inline constexpr Vec2 kExitStayAt{120, 65};  // on the box: play on
inline constexpr Vec2 kExitQuitAt{270, 65};  // and leave

// Help and about.
inline constexpr int kTagHelpView = 106;
inline constexpr int kTagHelpFrame = 107;
inline constexpr int kTagAboutBox = 108;
inline constexpr int kZDialog = 100000;
inline constexpr int kZHelpView = 10000;
inline constexpr int kZDialogClose = 1000000;  // on the dialog
inline constexpr Vec2 kHelpViewAt{0, 125};
inline constexpr Size kHelpViewSize{480, 600};
inline constexpr Size kHelpContentSize{480, 1425};
inline constexpr Vec2 kHelpPictureAt{240, 710};
inline constexpr Vec2 kHelpOpensAt{0, -830};  // clamped to the top of the picture
inline constexpr Vec2 kHelpCloseAt{410, 600};
inline constexpr Vec2 kAboutCloseAt{435, 680};

// The guide's visuals of step 7 (step 0's are untagged), laid out in the guide's table.
inline constexpr int kTagGuideHint = guide::kTagBombHint;
inline constexpr int kTagGuidePointer = guide::kTagPointer;
inline constexpr int kTagGuideSettingsPicture = guide::kTagAimHint;
inline constexpr int kTagGuideShade = guide::kTagAirBlink;

}  // namespace pobbly::menu

namespace pobbly {

// The main menu's shop, which also sells the chest.
inline constexpr ShopLayout kMainMenuShop{
    menu::kTagShopPanel, true, {340, 460}, {{340, 365}, {340, 260}, {340, 170}}, {195, 435}, {195, 440}};

}  // namespace pobbly
