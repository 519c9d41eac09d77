// The game's web build under /play/, from --web DIR (web_files.h says which file a path names).
#pragma once

#include "server/src/endpoint.h"

namespace rankd {

void answerPlay(Request& request, Responder& responder, EndpointContext& context);

}  // namespace rankd
