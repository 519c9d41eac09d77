// What an operator's tools ask: /healthz and /metrics (also on the admin address).
#pragma once

#include "server/src/endpoint.h"

namespace rankd {

// 200 while the store answers: "ok", or "degraded: why" when it came back without its data;
// 503 when it cannot be reached or can no longer keep what it is given.
void answerHealth(Responder& responder, EndpointContext& context);
// The Prometheus text of the counters.
void answerMetrics(Responder& responder, EndpointContext& context);

}  // namespace rankd
