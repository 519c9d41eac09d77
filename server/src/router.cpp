/*
 * Takes a request through checks in a fixed order (method, target, body size, admin address) and
 * gives the first failure its status reply; what passes goes to the answer function of its route.
 * The access record is filled in along the way, so a refused request has its method, client and
 * path set before the reply. The endpoints that need the store pool or the page cache reach them
 * through the one context the router owns, shared by all requests.
 */
#include "server/src/router.h"

#include <boost/asio/ip/address.hpp>

#include "server/src/client_address.h"
#include "server/src/game_endpoint.h"
#include "server/src/operator_endpoints.h"
#include "server/src/page_endpoint.h"
#include "server/src/play_endpoint.h"
#include "server/src/proof_endpoint.h"
#include "server/src/rank_endpoint.h"
#include "server/src/replies.h"
#include "server/src/request_limits.h"
#include "server/src/ticket_endpoint.h"
#include "server/src/top_endpoint.h"

namespace rankd {

namespace http = boost::beast::http;

Router::Router(Services services)
    : storePool_(services.store.blocking()), context_{services, storePool_, topPages_} {}

void Router::route(Request& request, Responder& responder) {
  const auto& message = request.message;
  const Target& target = request.target;
  AccessRecord& record = request.record;
  record.method = std::string(message.method_string());
  // Must come before the first reply, so that refusals too are recorded under the client's address
  // rather than the proxy's.
  clientOf(request);
  // Proofs are posted; everything else is a GET, with no body to speak of, or a HEAD, answered
  // as the GET would be without its body.
  const bool allowed = target.route == Route::Proof
                           ? message.method() == http::verb::post
                           : message.method() == http::verb::get || message.method() == http::verb::head;
  if (!allowed) {
    // The target's validity is not checked yet here, so a path outside the proof route is recorded
    // as "?".
    record.path = target.route == Route::Proof ? target.path : "?";
    return responder.reply(Endpoint::Other, Status::MethodNotAllowed, statusReply(Status::MethodNotAllowed));
  }
  record.path = target.valid ? target.path : "?";
  if (!target.valid) return responder.reply(Endpoint::Other, Status::BadRequest, statusReply(Status::BadRequest));
  // A body of exactly 1024 bytes passes and one of 1025 is refused. Proofs are exempt, having a
  // larger bound of their own.
  if (target.route != Route::Proof && message.body().size() > kRequestBodyLimit) {
    responder.closeAfterReply();
    return responder.reply(Endpoint::Other, Status::TooLarge, statusReply(Status::TooLarge));
  }
  if (request.admin && target.route != Route::Health && target.route != Route::Metrics)
    return responder.reply(Endpoint::Other, Status::NotFound, statusReply(Status::NotFound));
  switch (target.route) {
    case Route::Proof:
      return answerProof(request, responder, context_);
    case Route::RankQuery:
    case Route::ScoreUpload:
      return answerRankRequest(request, responder, context_);
    case Route::Ticket:
      return answerTicketRequest(request, responder, context_);
    case Route::Top:
      return answerTop(request, responder, context_);
    case Route::Game:
      return answerGame(request, responder, context_);
    case Route::Page:
      return answerPage(request, responder);
    case Route::Play:
      return answerPlay(request, responder, context_);
    case Route::Health:
      return answerHealth(responder, context_);
    case Route::Metrics:
      return answerMetrics(responder, context_);
    case Route::Unknown:
      break;
  }
  responder.reply(Endpoint::Other, Status::NotFound, statusReply(Status::NotFound));
}

void Router::refuseProofBody(Responder& responder) { refuseProofTooLarge(responder, context_); }

// Without a configured proxy, or with a peer whose text differs from it, the header is ignored:
// otherwise a client could choose its own rate key. A missing or unparsable header leaves the
// peer's address and rate key as they came in.
void Router::clientOf(Request& request) const {
  const std::string& proxy = context_.services.options.proxyAddress;
  if (proxy.empty() || request.record.remote != proxy) return;
  auto real = request.message.find("X-Real-IP");
  if (real == request.message.end()) return;
  boost::system::error_code ec;
  auto address = boost::asio::ip::make_address(std::string(real->value()), ec);
  if (ec) return;
  // The parsed address is written back in its canonical form, so 2001:DB8:0::1 and 2001:db8::1
  // count as one client.
  request.record.remote = address.to_string();
  request.rateKey = clientKey(request.record.remote);
}

}  // namespace rankd
