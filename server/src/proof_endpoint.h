// A game's proof (POST /api/proof): the request is checked and admitted like a rank query (its
// signature over the proof's hash), the proof read within its bounds, then played again on the
// checker's pool; the answer is its verdict.
#pragma once

#include "server/src/endpoint.h"

namespace rankd {

void answerProof(Request& request, Responder& responder, EndpointContext& context);
// A proof whose declared length is over the bound, refused before its body is read.
void refuseProofTooLarge(Responder& responder, EndpointContext& context);

}  // namespace rankd
