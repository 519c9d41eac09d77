// The signed requests a scene sends to the rank server, built afresh for each sending: every
// host value (device, time stamp, signature) is asked of the host at that moment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/services/http_client.h"

namespace pobbly {

class BasicActivity;

// The upload of the stored best score ("maxNum") under the stored name ("Name").
HttpRequest bestScoreUpload(BasicActivity& layer);
// The ticket request at a game's start, signed as the rank query is.
HttpRequest ticketRequest(BasicActivity& layer);
// The POST of a proof's bytes, signed over their SHA-256 (`sha256`, lowercase hex); nothing
// when the host signs no proofs (a build without a signing key).
std::optional<HttpRequest> proofPost(BasicActivity& layer, std::string bytes, const std::string& sha256);

}  // namespace pobbly
