#include "server/src/operator_endpoints.h"

namespace rankd {

void answerHealth(Responder& responder, EndpointContext& context) {
  Store& store = context.services.store;
  if (!store.healthy()) return responder.reply(Endpoint::Health, Status::Unavailable, "unavailable\n");
  std::string degraded = store.degraded();
  responder.reply(Endpoint::Health, Status::Ok, degraded.empty() ? "ok\n" : "degraded: " + degraded + "\n");
}

void answerMetrics(Responder& responder, EndpointContext& context) {
  responder.reply(Endpoint::Metrics, Status::Ok, context.services.metrics.render(),
                  "text/plain; version=0.0.4; charset=utf-8");
}

}  // namespace rankd
