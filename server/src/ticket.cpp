/*
 * Issues and reads tickets, and makes or loads the secret that signs them. issueTicket joins the
 * fields with dots and appends their MAC; readTicket splits at the last dot, checks the MAC over
 * the same macInput text, and only then parses the fields. Both must therefore build that text
 * alike and use the same secret.
 */
#include "server/src/ticket.h"

#include <openssl/rand.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "server/src/game_request.h"

namespace rankd {

namespace {

constexpr size_t kNonceHex = 32;
constexpr size_t kMacHex = 64;
constexpr size_t kMinSecretBytes = 16;

std::string randomHex(size_t bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string raw(bytes, '\0');
  // Throws rather than go on, since on failure raw may still hold its zeros.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("no random bytes from OpenSSL");
  std::string hex(2 * bytes, '0');
  for (size_t i = 0; i < bytes; ++i) {
    auto b = static_cast<unsigned char>(raw[i]);
    hex[2 * i] = kHex[b >> 4];
    hex[2 * i + 1] = kHex[b & 15];
  }
  return hex;
}

bool isLowerHex(std::string_view text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string macInput(std::string_view fields) { return "ticket:" + std::string(fields); }

}  // namespace

std::string issueTicket(const SigningKey& secret, std::string_view device, int64_t now) {
  // 16 random bytes become the 32 digits readTicket asks of a nonce.
  std::string fields = std::string(device) + '.' + std::to_string(now) + '.' + randomHex(kNonceHex / 2);
  return fields + '.' + secret.sign(macInput(fields));
}

std::optional<Ticket> readTicket(const SigningKey& secret, std::string_view text) {
  // The MAC is what follows the last dot, so what stands before it must be exactly the text
  // issueTicket signed.
  const size_t macAt = text.rfind('.');
  if (macAt == std::string_view::npos) return std::nullopt;
  const std::string_view fields = text.substr(0, macAt);
  if (!secret.verify(macInput(fields), text.substr(macAt + 1))) return std::nullopt;
  // Signed by a server of this store: the fields are its own, read all the same.
  const size_t first = fields.find('.'), second = fields.find('.', first == std::string_view::npos ? 0 : first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
  Ticket ticket;
  ticket.device = fields.substr(0, first);
  const std::string_view issued = fields.substr(first + 1, second - first - 1);
  // Takes all that is left, so a further dot would land in the nonce, where isLowerHex refuses it.
  ticket.nonce = fields.substr(second + 1);
  // from_chars stops without an error at the first character that is no digit: "12x" gives 12 with
  // end at the x, hence the check that end is the field's end.
  auto [end, ec] = std::from_chars(issued.data(), issued.data() + issued.size(), ticket.issued);
  if (ec != std::errc() || end != issued.data() + issued.size() || issued.empty() || issued[0] == '-' ||
      !validImei(ticket.device) || !isLowerHex(ticket.nonce, kNonceHex))
    return std::nullopt;
  return ticket;
}

std::string ticketClaimKey(const Ticket& ticket) { return "ticket:" + ticket.nonce; }

std::string randomSecret() { return randomHex(32); }

std::optional<std::string> loadTicketSecret(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the ticket key file " + path;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string secret = text.str();
  while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r' || secret.back() == ' ')) secret.pop_back();
  // Counted after the trimming: 15 characters and a newline are refused.
  if (secret.size() < kMinSecretBytes) {
    error = "the ticket key file " + path + " holds fewer than 16 bytes";
    return std::nullopt;
  }
  return secret;
}

}  // namespace rankd
