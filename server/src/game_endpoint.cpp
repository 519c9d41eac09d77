/*
 * Answers a kept game in three hops: the id is checked on the calling thread, the store is asked
 * through storePool, and the reply is made on the connection's thread. A store failure is counted
 * and answered apart from a game not found.
 */
#include "server/src/game_endpoint.h"

#include <optional>

#include "server/src/replies.h"

namespace rankd {

namespace {
constexpr std::string_view kGameVersionHeader = "X-Pobbly-Game-Version";
}  // namespace

void answerGame(Request& request, Responder& responder, EndpointContext& context) {
  const std::string_view id = std::string_view(request.target.path).substr(kGamePath.size());
  const std::optional<GameId> game = id.size() == kGameIdDigits ? gameIdOf(id) : std::nullopt;
  if (!game) return responder.reply(Endpoint::Game, Status::NotFound, statusJson(Status::NotFound), kJsonType);
  Responder::Later answer = responder.deferAnswer();
  // The request is not captured, as it may be gone by then; context is held by reference and must
  // outlive the task.
  context.storePool.run([&context, game = *game, answer] {
    std::optional<KeptGame> kept = context.services.store.game(game);
    if (!kept) context.services.metrics.recordStoreError();
    answer([kept = std::move(kept)](Responder& responder) mutable {
      if (!kept)
        return responder.reply(Endpoint::Game, Status::Unavailable, statusJson(Status::Unavailable), kJsonType);
      if (!kept->found)
        return responder.reply(Endpoint::Game, Status::NotFound, statusJson(Status::NotFound), kJsonType);
      responder.replyImmutable(Endpoint::Game, std::move(kept->bytes), "application/octet-stream",
                               {{std::string(kGameVersionHeader), std::move(kept->version)}});
    });
  });
}

}  // namespace rankd
