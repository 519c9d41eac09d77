// The desktop's share card: a picture of a score in the game's colours (the title, "本局得分"
// and the score on a cream panel over the sky), which sharing writes beside the share text.
#pragma once

#include <cstdint>
#include <string>

namespace pobbly {

class Log;

inline constexpr const char* kShareFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
inline constexpr int kCardWidth = 480;
inline constexpr int kCardHeight = 270;

// Draws the card of a score and saves it as a PNG at path, written beside it and renamed so that
// a half-written card is never seen. Without its font the card is saved without text, and the
// log says so. False when the card cannot be saved (its folder must exist).
bool writeShareCard(int32_t score, const std::string& path, Log& log);

}  // namespace pobbly
