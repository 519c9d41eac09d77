// The leaderboard page ("/") and its files, built into the program.
#pragma once

#include "server/src/endpoint.h"

namespace rankd {

void answerPage(Request& request, Responder& responder);

}  // namespace rankd
