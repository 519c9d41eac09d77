#include "server/src/endpoint.h"

#include <ctime>

#include "server/src/replies.h"

namespace rankd {

CheckLimits EndpointContext::checkLimits() const {
  return CheckLimits{.now = static_cast<int64_t>(std::time(nullptr)),
                     .windowSeconds = services.options.limits.replayWindowSeconds,
                     .maxScore = services.options.maxScore,
                     .key = &services.key};
}

bool answeredRefusal(Admission admission, const DeferredAnswer& answer) {
  switch (admission) {
    case Admission::Admitted:
      return false;
    case Admission::RateLimited:
      answer(Status::RateLimited, statusReply(Status::RateLimited));
      return true;
    case Admission::Replayed:
      answer(Status::Replayed, statusReply(Status::Replayed));
      return true;
    case Admission::Full:
      answer(Status::Full, statusReply(Status::Full));
      return true;
    case Admission::Unavailable:
      answer(Status::Unavailable, {});
      return true;
  }
  return false;
}

}  // namespace rankd
