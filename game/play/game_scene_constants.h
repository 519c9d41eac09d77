// Tags, z-orders and places of the game scene, named once.
#pragma once

#include "engine/core/geometry.h"
#include "game/guide/guide_steps.h"
#include "game/rules/board.h"
#include "game/rules/scoring.h"
#include "game/scene_kit/control_places.h"
#include "game/scene_kit/screen_places.h"
#include "game/shop/shop_layout.h"

namespace pobbly::game {

// --- tags of nodes found again ---
inline constexpr int kTagBoardFrame = 100001;
inline constexpr int kTagSuperAnimation = 100002;
inline constexpr int kTagScoreLabel = 100003;  // also the final score on the result panel
inline constexpr int kTagShopPanel = 100006;
inline constexpr int kTagControlPanel = 100007;
inline constexpr int kTagBombHighlight = 100008;
inline constexpr int kTagCoinBalance = 102;
inline constexpr int kTagIceFrame = 106;
inline constexpr int kTagPropMenu = 116;
inline constexpr int kTagRisingBanner = 119;
inline constexpr int kTagNameBox = 117;
inline constexpr int kTagNameField = 118;
inline constexpr int kTagBurstHolder = 1000;
inline constexpr int kTagShade = 1001;
inline constexpr int kTagQuitPrompt = 1002;
inline constexpr int kTagSaveTick = 1003;
inline constexpr int kTagPraise = 10000;
inline constexpr int kTagShareNote = 1004;

// --- z-orders on the game layer ---
inline constexpr int kZBackdrop = 0;
inline constexpr int kZBoard = 2;
inline constexpr int kZBoardGuided = guide::kZOnOverlay;
inline constexpr int kZWaitingRow = 2;
inline constexpr int kZDecoration = 3;
inline constexpr int kZBoardFrame = 4;
inline constexpr int kZControlPanel = 5;
inline constexpr int kZBurst = 10;
inline constexpr int kZShade = 10;
inline constexpr int kZCountdown = 11;
inline constexpr int kZQuitPrompt = 11;
inline constexpr int kZIceFrame = 4;
inline constexpr int kZAirCount = 10000;  // the air strike's count label, once it has changed
inline constexpr int kZResultShade = 1000;
inline constexpr int kZGuideOverlay = guide::kZOverlay;
inline constexpr int kZTop = 10000;  // flying numbers, praise, banners
inline constexpr int kZResultPanel = 10000;
inline constexpr int kZNameEntry = 10000;
inline constexpr int kZShareNote = 10001;  // over the result panel

// --- the screen's pictures, on the game layer ---
inline constexpr Vec2 kBackdropAt = kScreenCentre;
inline constexpr Vec2 kBoardFrameAt{240, 423};
inline constexpr Vec2 kBoardShadowAt{242.3f, 195};  // the shadow under the board
inline constexpr Vec2 kControlPanelAt = kScreenCentre;
inline constexpr Vec2 kGuideShadeAt = kScreenCentre;  // the guided first game's shade

// --- the control panel's children (its picture covers the screen, so these are screen places) ---
inline constexpr Vec2 kSwitchesFrameAt{440, 790};
inline constexpr Vec2 kSoundSwitchAt{440, 820};
inline constexpr Vec2 kMusicSwitchAt{440, 760};
inline constexpr Vec2 kPropsFrameAt{240, 80};  // the strip behind the prop buttons
inline constexpr Vec2 kShopButtonAt{400, 45};
inline constexpr Vec2 kCoinFrameAt{150, 35};
inline constexpr Vec2 kCoinIconAt{65, 35};
inline constexpr Vec2 kBestScoreTitleAt{80, 815};
inline constexpr Vec2 kBestScoreLabelAt{200, 815};

// --- the score and the coin balance in the control panel ---
inline constexpr Vec2 kScoreLabelAt{240, 755};
inline constexpr Vec2 kScoreFrameAt = kScoreLabelAt;
inline constexpr float kScoreLabelScale = 0.6f;
inline constexpr Vec2 kCoinLabelAt{145, 35};
inline constexpr int kZCoinLabel = 1;  // in the control panel

inline constexpr Vec2 kBombCountAt = kPropButtonPlaces[kBombButton].countAt;
inline constexpr Vec2 kAirCountAt = kPropButtonPlaces[kAirButton].countAt;
inline constexpr Vec2 kIceCountAt = kPropButtonPlaces[kIceButton].countAt;
inline constexpr float kCountLabelScale = 0.75f;

// --- the name entry over the result screen ---
inline constexpr Vec2 kNameBoxAt = kScreenCentre;
inline constexpr Vec2 kNameFieldAt = kNameBoxAt + Vec2{0, 80};
inline constexpr Vec2 kNameOkAt{130, 80};  // on the box
inline constexpr Size kNameFieldSize{200, 50};
inline constexpr Color4 kNameTextColor{255, 0, 0, 255};
inline constexpr Color4 kNamePlaceholderColor{255, 255, 255, 255};
inline constexpr Color4 kNameCaretColor{255, 255, 255, 255};
inline constexpr const char* kNamePlaceholder = "请输入昵称: ";
inline constexpr int kNameMaxCharacters = 10;

// --- the countdown: each picture at this place fades in, grows to full size and fades out ---
inline constexpr Vec2 kCountdownAt{240, 440};
inline constexpr float kCountdownFadeInSeconds = 0.2f;
inline constexpr float kCountdownGrowSeconds = 0.3f;
inline constexpr float kCountdownFadeOutSeconds = 0.2f;
// The countdown's pictures in order, each with the sound it starts with (none for the last);
// when the last has faded, play begins.
struct CountdownStep {
  const char* picture;
  const char* sound;
};
inline constexpr CountdownStep kCountdown[] = {
    {"UI/3miao.png", "music/321.mp3"},
    {"UI/2miao.png", "music/321.mp3"},
    {"UI/1miao.png", "music/V_ready.mp3"},
    {"UI/start.png", nullptr},
};

// --- the result panel: it slides in from the right; places of its children are on the panel ---
inline constexpr Vec2 kResultPanelAway{1240, 427};
inline constexpr Vec2 kResultPanelSlide{-1000, 0};
inline constexpr float kResultPanelSlideSeconds = 0.3f;
inline constexpr Vec2 kPlayAgainAt{105, 220};
inline constexpr Vec2 kBackMainAt{270, 220};
inline constexpr Vec2 kShareFriendsAt{80, -50};
inline constexpr Vec2 kShareMomentsAt{285, -50};
inline constexpr Vec2 kFinalScoreCaptionAt{100, 130};
inline constexpr Vec2 kBestScoreCaptionAt{100, 80};
inline constexpr Vec2 kFinalScoreAt{250, 130};
inline constexpr Vec2 kBestScoreAt{250, 80};
inline constexpr float kResultScoreScale = 0.9f;

// --- notices that rise and fade (SuperTuUp), and the praise beside the touch ---
inline constexpr Vec2 kNoticeRise{0, 50};  // over the notice's one second
inline constexpr Vec2 kSuperBannerAt{240, 660};
inline constexpr Vec2 kSuperAnimationAt{240, 430.5f};
inline constexpr Vec2 kLastPropUseAt{240, 200};  // "one use left" of the props' allowance
// The praise picture goes this far above the touch and this far towards the screen's middle.
inline constexpr float kPraiseOffset = 70;

// --- the ice frame over the board ---
inline constexpr Vec2 kIceFrameAt{240, 435.5f};

// --- the board ---
inline constexpr float kPitch = 53;
inline constexpr float kTileScale = 0.9f;
inline constexpr Vec2 kBoardStart{0, 70};    // the board container during the countdown
inline constexpr Vec2 kBoardInPlay{0, 812};  // from the start of play
inline constexpr float kWaitingRowY = 196;
inline constexpr float kRisingRowY = -608;  // in the board container, one pitch below row 0
inline constexpr int kTileBatchCapacity = 100;
inline constexpr const char* kTileSheet = "UI/Expression1.png";
inline constexpr int kTileCell = 70;

// The picture of each praise of the praise table (game/rules/scoring.h).
struct PraisePicture {
  Praise praise;
  const char* picture;
};
inline constexpr PraisePicture kPraisePictures[] = {
    {Praise::Nice, "UI/Nice.png"},
    {Praise::ShuaiQi, "UI/ShuaiQi.png"},
    {Praise::NiuB, "UI/NiuB.png"},
    {Praise::TianC, "UI/TianC.png"},
};
// Nothing for no praise.
constexpr const char* praisePicture(Praise praise) {
  for (const PraisePicture& row : kPraisePictures)
    if (row.praise == praise) return row.picture;
  return nullptr;
}

// Centre x of column c, on the board and in the waiting row.
constexpr float columnX(int c) { return kPitch * c + 55; }
// Centre of cell (c, r) inside the board container.
constexpr Vec2 cellPosition(int c, int r) { return {columnX(c), kPitch * r - 555}; }
// The waiting row's tiles slide in from this far right of their columns.
inline constexpr float kWaitingRowEntry = 1000;

// --- the note after a share (the desktop's "saved to ..., text copied") ---
inline constexpr Vec2 kShareNoteAt{240, 60};
inline constexpr float kShareNoteSize = 18;
inline constexpr float kShareNoteWidth = 440;
inline constexpr float kShareNoteSeconds = 2.0f;
inline constexpr float kShareNoteFade = 0.3f;

}  // namespace pobbly::game

namespace pobbly {

// The game screen's shop.
inline constexpr ShopLayout kGameSceneShop{
    game::kTagShopPanel, false, {340, 450}, {{340, 360}, {340, 260}, {340, 170}}, {195, 425}, {195, 425}};

}  // namespace pobbly
