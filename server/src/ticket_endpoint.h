// A new game's ticket (/api/ticket): checked like a rank query and counted against the same
// limits; the answer is "~~~~~~{"status":"ok","ticket":...}". Without --require-ticket every
// game still asks, and is told "off" at once, with nothing checked or counted: a 4xx would be
// an error in every browser's console.
#pragma once

#include "server/src/endpoint.h"

namespace rankd {

void answerTicketRequest(Request& request, Responder& responder, EndpointContext& context);

}  // namespace rankd
