// What the name entry accepts as a player's name.
#pragma once

#include <string_view>

namespace pobbly::rank {

// A name is refused, like an empty one, when it holds nothing but spaces (the ideographic space
// too) or holds a control character: a name that shows nothing on the board, or that could
// break a line of it, is no name.
bool isAcceptableName(std::string_view utf8);

}  // namespace pobbly::rank
