// A kept game, for watching how a verified score was played (GET /api/game/<id>): the proof
// that verified it, exactly as it was posted, beside the version of the game that verified it.
#pragma once

#include "server/src/endpoint.h"

namespace rankd {

// 200 with the proof's bytes (application/octet-stream, immutable: an id names one game's
// content) and X-Pobbly-Game-Version; 404 for an id of another form or no game kept under it;
// 503 when the store cannot be reached.
void answerGame(Request& request, Responder& responder, EndpointContext& context);

}  // namespace rankd
