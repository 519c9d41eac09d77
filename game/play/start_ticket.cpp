// The ticket a new game asks the rank server for at its start (rank servers that take only
// ticketed proofs date a game's start by it).
#include <optional>
#include <string>

#include "engine/core/director.h"
#include "engine/services/http_client.h"
#include "engine/services/log.h"
#include "game/play/new_game_view.h"
#include "game/rank/rank_protocol.h"
#include "game/rank/rank_requests.h"
#include "game/scene_kit/game_services.h"

namespace pobbly {

void NewGameView::askForTicket() {
  // With a rank server, a new game asks it for a ticket for its start: a server that takes
  // only ticketed proofs knows from it when the game began. The request's time stamp and
  // signature read the clock, which the replay (with no server) never does: those readings stay
  // out of the proof. A reply that comes after the game over, or none, leaves the proof without
  // a ticket; the game plays the same either way.
  if (gameServices(director_).rankServer.empty()) return;
  std::optional<HttpRequest> request;
  proof_.unrecorded([&] { request = ticketRequest(*this); });
  director_.http().send(std::move(*request), weak_from_this(), [this](const HttpResponse& response) {
    std::optional<std::string> ticket;
    if (response.succeeded && response.status == 200) ticket = rank::readTicketReply(response.body);
    if (!ticket) {
      director_.log().write("ticket: none for this game (" +
                            (response.error.empty() ? response.body.substr(0, 200) : response.error) + ")");
      return;
    }
    proof_.setTicket(std::move(*ticket));
  });
}

}  // namespace pobbly
