// Every key of the settings store, spelled as stored. Defaults are passed at each read site;
// where every read site passes the same default it is given here beside the key.
#pragma once

#include <cstdint>

namespace pobbly::keys {

inline constexpr const char* kJinb = "Jinb";  // coins; never below 0
inline constexpr int32_t kJinbDefault = 500;
inline constexpr const char* kBombCount = "BombCount";      // bombs owned
inline constexpr const char* kAirCount = "AirCount";        // air strikes owned
inline constexpr const char* kFreezeCount = "FreezeCount";  // ice freezes owned
inline constexpr int32_t kPropCountDefault = 10;
inline constexpr const char* kDaojv = "daojv";  // paid prop uses left in this game
inline constexpr int32_t kDaojvDefault = 6;
inline constexpr const char* kZhuangtai = "zhuangtai";  // bonus status 0..5
inline constexpr const char* kDangqian = "Dangqian";    // score of the game in progress
inline constexpr const char* kMaxNum = "maxNum";        // best final score
inline constexpr const char* kNowNum = "NowNum";        // last final score (written only)
inline constexpr const char* kEnter = "Enter";          // 100 new game, 200 continue
inline constexpr int32_t kEnterNewGame = 100;
inline constexpr int32_t kEnterContinue = 200;
inline constexpr const char* kCunDang = "CunDang";  // 1 while a saved game exists
inline constexpr const char* kArchive = "Archive";  // the saved board (JSON)
inline constexpr const char* kArchiveDefault = "123";
inline constexpr const char* kJiaocheng = "jiaocheng";      // first-play guide step
inline constexpr const char* kSoundisOpen = "SoundisOpen";  // sound effects on
inline constexpr const char* kMusicisOpen = "MusicisOpen";  // background music on
inline constexpr const char* kName = "Name";                // leaderboard name
inline constexpr const char* kIsTian = "isTian";            // 1 once a name was entered
// The proofs the rank server has not answered yet (game/rank/proof_outbox.h); never part of a
// proof itself.
inline constexpr const char* kProofOutbox = "ProofOutbox";

}  // namespace pobbly::keys
