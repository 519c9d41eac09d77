/*
 * Checks a ticket request's parameters on the calling thread, then hands admission by the store
 * and the issuing of the ticket to the store pool, whose job answers through a deferred reply.
 */
#include "server/src/ticket_endpoint.h"

#include <ctime>

#include "server/src/replies.h"
#include "server/src/ticket.h"

namespace rankd {

void answerTicketRequest(Request& request, Responder& responder, EndpointContext& context) {
  const SigningKey* secret = context.services.proofs.ticketSecret();
  if (!secret) return responder.reply(Endpoint::Ticket, Status::Ok, ticketsOffReply());
  CheckResult checked = checkGameRequest(false, request.target.params, context.checkLimits());
  GameRequest& r = checked.request;
  // Copied before the status is tested, so a refused request also has them in its record, and
  // before the job below moves r away.
  request.record.imei = r.imei;
  request.record.time = r.time;
  if (checked.status != Status::Ok)
    return responder.reply(Endpoint::Ticket, checked.status, statusReply(checked.status));
  context.storePool.run([&context, r = std::move(r), rateKey = request.rateKey, secret,
                         answer = responder.defer(Endpoint::Ticket)] {
    const ReplayKey key = ticketReplayKey(r, context.services.options.limits.replayWindowSeconds);
    if (answeredRefusal(context.services.store.admit(rateKey, r.imei, key), answer)) return;
    answer(Status::Ok, ticketReply(issueTicket(*secret, r.imei, static_cast<int64_t>(std::time(nullptr)))));
  });
}

}  // namespace rankd
