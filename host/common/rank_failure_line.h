// The line a failed rank request is said in on a host's log: a refusal by the server (a 4xx,
// with the word of its reply, "bad_sign" or "stale") told apart from a failure of the server
// (5xx) and from no reply at all (no connection, a time-out), so that a player or a developer
// reading the console knows whether to look at the network or at the signing key.
#pragma once

#include <string>

namespace pobbly {

// what: "GET /path" or "POST /path" (no query: it carries the device id and the signature);
// status: the HTTP status, 0 when no reply came; error: the client's reason, if any. Empty for
// a request that succeeded.
std::string rankFailureLine(const std::string& what, int status, const std::string& body, const std::string& error);

}  // namespace pobbly
