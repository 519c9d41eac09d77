// The game's rank query (getrank.php: the top ten and the device's place) and score upload
// (setrank.php: answered once the score is durable).
#pragma once

#include "server/src/endpoint.h"

namespace rankd {

void answerRankRequest(Request& request, Responder& responder, EndpointContext& context);

}  // namespace rankd
