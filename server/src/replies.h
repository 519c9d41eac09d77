// Reply bodies. The game reads the JSON after the first "~~~~~~"; the line before it is for
// people looking at a reply by hand.
#pragma once

#include <string>
#include <string_view>

#include "server/src/metrics.h"
#include "server/src/status.h"
#include "server/src/store.h"

namespace rankd {

inline constexpr const char* kMarker = "~~~~~~";

// "pobbly rank\n~~~~~~{"top10":[{"name":..,"score":..},..],"myrank":N}"; no "myrank" for a
// device without a record.
std::string rankReply(const RankAnswer& answer);
// The "top10" array: [{"name":..,"score":..},..].
std::string topTenJson(const std::vector<BoardEntry>& top);
// {"status":"<word>"}, as the page's requests are answered when refused.
std::string statusJson(Status status);
// "~~~~~~{"status":"<word>"}"
std::string statusReply(Status status);
// {"total":N,"offset":O,"entries":[{"place":..,"name":..,"score":..,"verified":true|false},..]},
// a verified entry with "game":"<id>" too when its game is kept.
std::string topJson(const TopPage& page, size_t offset);
// "~~~~~~{"status":"verified"}", or "unverified" with the reason.
std::string verdictReply(ProofResult result);
// "~~~~~~{"status":"bad_proof","reason":"<why>"}" for a proof that does not read within its bounds.
std::string badProofReply(std::string_view reason);
// "~~~~~~{"status":"ok","ticket":"<ticket>"}"
std::string ticketReply(std::string_view ticket);
// "~~~~~~{"status":"off"}": this server asks for no tickets.
std::string ticketsOffReply();

}  // namespace rankd
