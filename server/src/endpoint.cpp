/*
 * Builds the bounds a game request is checked against from the options and the clock, and maps
 * store admissions to statuses.
 */
#include "server/src/endpoint.h"

#include <ctime>


namespace rankd {

CheckLimits EndpointContext::checkLimits() const {
  return CheckLimits{.now = static_cast<int64_t>(std::time(nullptr)),
                     .windowSeconds = services.options.limits.replayWindowSeconds,
                     .maxScore = services.options.maxScore,
                     .key = &services.key};
}

Status refusalOf(Admission admission) {
  switch (admission) {
    case Admission::Admitted:
      return Status::Ok;
    case Admission::RateLimited:
      return Status::RateLimited;
    case Admission::Replayed:
      return Status::Replayed;
    case Admission::Full:
      return Status::Full;
    // Shares the return below with any value the switch does not name.
    case Admission::Unavailable:
      break;
  }
  return Status::Unavailable;
}

}  // namespace rankd
