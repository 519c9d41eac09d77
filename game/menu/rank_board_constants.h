// The rank board's pictures, places, tags and z-orders on the main menu layer, and its medals.
#pragma once

#include "engine/core/geometry.h"
#include "game/scene_kit/screen_places.h"

namespace pobbly::rankboard {

inline constexpr int kTagLoading = 1111;
inline constexpr int kTagNetworkError = 113;
inline constexpr int kTagBoard = 1123;
inline constexpr int kTagView = 1122;
inline constexpr int kTagPlayerPanel = 1124;
inline constexpr int kZLoading = 100000;
inline constexpr int kZNetworkError = 1000000;
inline constexpr int kZBoard = 999;
inline constexpr int kZView = 10000;
inline constexpr int kZPlayerPanel = 10110;

inline constexpr Vec2 kBoxAt = kScreenCentre;
inline constexpr const char* kLoadingFrameImage = "UI/jiazaikuang.png";
inline constexpr const char* kSpinnerFrames[2] = {"UI/tiaozhuan1.png", "UI/tiaozhuan2.png"};
inline constexpr float kSpinnerScale = 0.35f;
inline constexpr float kSpinnerFrameSeconds = 0.1f;
inline constexpr const char* kNetworkErrorImage = "UI/wangluo.png";
inline constexpr Vec2 kNetworkErrorOkAt{170, 75};

inline constexpr const char* kBoardImage = "UI/rankBG.png";
inline constexpr Vec2 kBoardAt{240, 395};
inline constexpr const char* kCloseImage = "button/guanbi.png";
inline constexpr Vec2 kCloseAt{385, 700};

inline constexpr Size kViewSize{480, 500};
inline constexpr Vec2 kViewAt{0, 130};
inline constexpr Size kContentSize{480, 900};
inline constexpr Vec2 kOpeningOffset{0, -1000};

inline constexpr const char* kRowImage = "UI/rankKuang.png";
inline constexpr float kRowScale = 0.75f;
inline constexpr float kRowX = 240;
inline constexpr float kFirstRowY = 860;
inline constexpr float kRowPitch = 77;
inline constexpr Vec2 kMedalAt{50, 50};
inline constexpr const char* kPlaceDigits = "UI/numberbai.png";
inline constexpr int kPlaceDigitWidth = 28;
inline constexpr int kPlaceDigitHeight = 49;
inline constexpr float kPlaceDigitScale = 0.75f;
inline constexpr Vec2 kPlaceDigitAt{39.7f, 35.5f};
inline constexpr const char* kTenthImage = "UI/10.png";
inline constexpr float kTenthScale = 0.8f;
inline constexpr Vec2 kTenthAt{37, 42};
inline constexpr Vec2 kRowNameAt{250, 70};
inline constexpr Vec2 kRowScoreAt{250, 40};
// The rows are light: their names and scores are dark brown to be read.
inline constexpr Color4 kRowTextColor{92, 52, 24, 255};

inline constexpr const char* kPlayerPanelImage = "UI/gerenRank.png";
inline constexpr Vec2 kPlayerPanelAt{240, 115};
inline constexpr const char* kAvatarImage = "UI/touxiang.png";
inline constexpr Vec2 kAvatarAt{140, 50};
inline constexpr Vec2 kPlayerNameAt{280, 70};
inline constexpr Vec2 kPlayerPlaceAt{40.5f, 33};
inline constexpr Vec2 kPlayerBestAt{280, 30};

inline constexpr const char* kFont = "黑体";
inline constexpr float kFontSize = 30;

// The medal of a place on the board: first, second, third, then one for the rest of the ten.
inline const char* rowMedal(int place) {
  switch (place) {
    case 1:
      return "UI/first.png";
    case 2:
      return "UI/twoth.png";
    case 3:
      return "UI/three.png";
    default:
      return "UI/lastthree.png";
  }
}

// The player panel's medal: the board's for places 1 to 10, another beyond; none without a place.
inline const char* playerMedal(int myRank) {
  if (myRank < 1) return nullptr;
  if (myRank > 10) return "UI/tenhou.png";
  return rowMedal(myRank);
}

}  // namespace pobbly::rankboard
