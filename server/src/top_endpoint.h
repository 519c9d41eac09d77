// The board's pages and searches for the leaderboard page (/api/top?offset=&limit=&q=), kept
// as bytes per board version and query (reply_cache.h).
#pragma once

#include "server/src/endpoint.h"

namespace rankd {

void answerTop(Request& request, Responder& responder, EndpointContext& context);

}  // namespace rankd
