// Tickets: what the rank server gives a new game at its start so that, with --require-ticket,
// the start of a proven game is the server's to date. A ticket names the device it was issued
// to, the server's time at issue and a random nonce, under an HMAC-SHA256 with a secret only the
// servers hold (never the key the game signs with, which any copy of the game gives away). As
// text: "<device>.<seconds>.<nonce>.<mac>", the device 32 lowercase hex digits, the nonce 32, the
// MAC 64 over "ticket:" and the first three fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/src/signing_key.h"

namespace rankd {

struct Ticket {
  std::string device;
  int64_t issued = 0;  // the server's clock, Unix seconds
  std::string nonce;
};

// How far a ticket's time may lie from the proof's start clock, either way.
inline constexpr int64_t kTicketClockSeconds = 5;

// A fresh ticket's text for `device` at `now`.
std::string issueTicket(const SigningKey& secret, std::string_view device, int64_t now);
// The ticket a text holds when it reads and its MAC is the secret's; nothing otherwise.
std::optional<Ticket> readTicket(const SigningKey& secret, std::string_view text);
// The key that claims a ticket once in the store.
std::string ticketClaimKey(const Ticket& ticket);

// 32 random bytes as 64 lowercase hex digits, from OpenSSL's generator: a ticket secret made
// by the first server of a store.
std::string randomSecret();

// The ticket secret from a file (trailing newlines and spaces not part of it); nothing, with
// the reason, when it cannot be read or is shorter than 16 bytes.
std::optional<std::string> loadTicketSecret(const std::string& path, std::string& error);

}  // namespace rankd
