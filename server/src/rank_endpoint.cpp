#include "server/src/rank_endpoint.h"

#include <optional>

#include "server/src/replies.h"

namespace rankd {

namespace {

constexpr size_t kTopCount = 10;

// Admits a checked upload and answers it once its score is durable.
void admitAndKeep(const GameRequest& r, const std::string& rateKey, EndpointContext& context,
                  const DeferredAnswer& answer) {
  context.services.store.admitAndSubmit(
      rateKey, r.imei, replayKey(r, context.services.options.limits.replayWindowSeconds),
      Upload{r.imei, r.name, r.score}, [answer](Admission admission, bool durable) {
        if (answeredRefusal(admission, answer)) return;
        if (durable)
          answer(Status::Ok, statusReply(Status::Ok));
        else
          answer(Status::Unavailable, {});
      });
}

// A rank query, a read, is only counted (it enters no seen-set), then answered from the store.
template <class Answer>
void rankAndAnswer(const GameRequest& r, const std::string& rateKey, EndpointContext& context, const Answer& answer) {
  std::optional<RankAnswer> ranked;
  Admission admission = context.services.store.admitAndRank(rateKey, r.imei, kTopCount, ranked);
  if (answeredRefusal(admission, answer)) return;
  if (!ranked) return answer(Status::Unavailable, std::string());
  answer(Status::Ok, rankReply(*ranked));
}

}  // namespace

void answerRankRequest(Request& request, Responder& responder, EndpointContext& context) {
  const bool upload = request.target.route == Route::ScoreUpload;
  const Endpoint endpoint = upload ? Endpoint::SetRank : Endpoint::GetRank;
  CheckResult checked = checkGameRequest(upload, request.target.params, context.checkLimits());
  GameRequest& r = checked.request;
  AccessRecord& record = request.record;
  record.upload = upload;
  record.imei = r.imei;
  record.time = r.time;
  record.name = r.name;
  record.score = r.scoreText;
  if (checked.status != Status::Ok) return responder.reply(endpoint, checked.status, statusReply(checked.status));

  if (upload)
    return context.storePool.run([&context, r = std::move(r), rateKey = request.rateKey,
                                  answer = responder.defer(endpoint)] { admitAndKeep(r, rateKey, context, answer); });
  // A store that answers at once (SQLite's board in memory) is asked here, on the connection's
  // thread, and answered at once: nothing is handed between threads.
  if (!context.storePool.blocking())
    return rankAndAnswer(r, request.rateKey, context, [&responder](Status status, std::string body) {
      responder.answer(Endpoint::GetRank, status, std::move(body));
    });
  context.storePool.run([&context, r = std::move(r), rateKey = request.rateKey, answer = responder.defer(endpoint)] {
    rankAndAnswer(r, rateKey, context, answer);
  });
}

}  // namespace rankd
