// Every answer the rank server gives a game request: the status word in the reply, the HTTP
// code that goes with it, and the label the metrics count it under.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace rankd {

enum class Status : unsigned char {
  Ok,
  MissingParam,   // a parameter the request needs is absent
  RepeatedParam,  // a parameter appears twice
  UnknownParam,   // a parameter the request does not take
  BadImei,        // not 32 lowercase hex characters
  BadTime,        // t is not decimal
  Stale,          // t more than the window before the server's clock
  Future,         // t more than the window after the server's clock
  BadName,        // not valid UTF-8, empty, too long or with control characters
  BadScore,       // not decimal, negative or above the configured maximum
  BadSign,        // missing, malformed or different signature
  Replayed,       // this (imei, t, sign) was accepted before
  RateLimited,    // too many requests from this device or address
  TooLarge,       // request line and headers over the bound
  BadRequest,     // not a request the server can read
  NotFound,       // no such path
  MethodNotAllowed,
  Unavailable,   // the store cannot be reached
  BodyTooLarge,  // a proof's body over its bound
  BadProof,      // a proof that does not read, or over a bound of what it may hold
  Busy,          // every proof worker busy and the queue full
  Full,          // the seen-set at its bound of keys: sent again shortly, it is taken
  Count
};

struct StatusInfo {
  std::string_view word;
  unsigned httpCode;
};

inline constexpr std::array<StatusInfo, static_cast<size_t>(Status::Count)> kStatusTable{{
    {"ok", 200},
    {"missing_param", 400},
    {"repeated_param", 400},
    {"unknown_param", 400},
    {"bad_imei", 400},
    {"bad_time", 400},
    {"stale", 403},
    {"future", 403},
    {"bad_name", 400},
    {"bad_score", 400},
    {"bad_sign", 401},
    {"replayed", 409},
    {"rate_limited", 429},
    {"too_large", 431},
    {"bad_request", 400},
    {"not_found", 404},
    {"method_not_allowed", 405},
    {"unavailable", 503},
    {"body_too_large", 413},
    {"bad_proof", 400},
    {"busy", 503},
    {"full", 503},
}};

inline constexpr const StatusInfo& info(Status s) { return kStatusTable[static_cast<size_t>(s)]; }
inline constexpr std::string_view word(Status s) { return info(s).word; }
inline constexpr unsigned httpCode(Status s) { return info(s).httpCode; }

}  // namespace rankd
