#include "server/src/rank_endpoint.h"

#include <optional>

#include "server/src/replies.h"

namespace rankd {

namespace {

constexpr size_t kTopCount = 10;

// Admits a checked request and answers it from the store; runs on the store's pool when its
// calls block.
void admitAndAnswer(const GameRequest& r, const std::string& rateKey, EndpointContext& context,
                    const DeferredAnswer& answer) {
  Store& store = context.services.store;
  std::optional<RankAnswer> ranked;
  if (r.upload)
    return store.admitAndSubmit(rateKey, r.imei, replayKey(r, context.services.options.limits.replayWindowSeconds),
                                Upload{r.imei, r.name, r.score}, [answer](Admission admission, bool durable) {
                                  if (answeredRefusal(admission, answer)) return;
                                  if (durable)
                                    answer(Status::Ok, statusReply(Status::Ok));
                                  else
                                    answer(Status::Unavailable, {});
                                });
  // A rank query, a read, is only counted: it enters no seen-set.
  Admission admission = store.admitAndRank(rateKey, r.imei, kTopCount, ranked);
  if (answeredRefusal(admission, answer)) return;
  if (!ranked) return answer(Status::Unavailable, {});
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

  context.storePool.run([&context, r = std::move(r), rateKey = request.rateKey,
                         answer = responder.defer(endpoint)] { admitAndAnswer(r, rateKey, context, answer); });
}

}  // namespace rankd
