#include "server/src/operator_endpoints.h"

namespace rankd {

void answerHealth(Responder& responder, EndpointContext& context) {
  Store& store = context.services.store;
  if (!store.healthy()) return responder.reply(Endpoint::Health, Status::Unavailable, "unavailable\n");
  std::string degraded = store.degraded();
  responder.reply(Endpoint::Health, Status::Ok, degraded.empty() ? "ok\n" : "degraded: " + degraded + "\n");
}

void answerMetrics(Responder& responder, EndpointContext& context) {
  // The kept games' gauges are the store's: asked off the I/O threads when its calls block, and
  // left out when it cannot be reached.
  Responder::Later answer = responder.deferAnswer();
  context.storePool.run([&context, answer] {
    std::string body = context.services.metrics.render();
    if (std::optional<KeptGames> kept = context.services.store.keptGames())
      body += Metrics::renderKeptGames(kept->count, kept->bytes);
    answer([body = std::move(body)](Responder& responder) mutable {
      responder.reply(Endpoint::Metrics, Status::Ok, std::move(body), "text/plain; version=0.0.4; charset=utf-8");
    });
  });
}

}  // namespace rankd
