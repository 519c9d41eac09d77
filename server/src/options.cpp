/*
 * Turns the argument list into an Options value in one pass from left to right, and holds the help
 * text. The parse starts from the defaults in Options and overwrites what each flag names, so a
 * flag given twice keeps its last value. Numbers go through parseNumber and addresses through
 * parseHostPort, which leaves its port to parseNumber; both fill one int64_t that is narrowed only
 * after its range was checked. The first wrong argument ends the parse with a message and no
 * Options. Paths and hosts are only copied as text, not opened or resolved.
 */
#include "server/src/options.h"

#include <charconv>
#include <string_view>

namespace rankd {

namespace {

// Both bounds are inclusive. `out` may be written even when the answer is false ("70000" against a
// high of 65535 leaves 70000 there), so a caller may use it only after true.
bool parseNumber(std::string_view text, int64_t low, int64_t high, int64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be used up: "10s" stops at the s and fails. An empty text, a leading space
  // or plus sign, or a number too large for int64_t sets ec.
  return ec == std::errc() && end == text.data() + text.size() && out >= low && out <= high;
}

// HOST:PORT, the host possibly in brackets for IPv6.
bool parseHostPort(std::string_view text, std::string& host, int64_t& port) {
  // The last colon splits, so the colons inside an IPv6 address stay with the host: "[::1]:8577"
  // gives "[::1]" and "8577".
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view h = text.substr(0, colon);
  // Brackets go only as a pair, "[::1]" becoming "::1".
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  // The host is written before the port is judged, so it may have changed when the answer is
  // false; parseOptions then drops the whole Options.
  host = std::string(h);
  // Port 0 passes because --listen uses it to ask for a free port; a caller that cannot use 0
  // refuses it itself, as --store does.
  return parseNumber(text.substr(colon + 1), 0, 65535, port);
}

}  // namespace

// The defaults and ranges in this text are written by hand, so a change to a default in Options or
// to a bound in parseOptions must be made here too.
std::string helpText() {
  return R"(pobbly-rankd: the Pobbly rank server.

Answers the game's rank query (/tools/tkxq/getrank.php) and score upload
(/tools/tkxq/setrank.php), checking each request's HMAC-SHA256 signature, time stamp, replay,
rate limits and values; checks the proofs of finished games (POST /api/proof) by playing
them again; serves the leaderboard page at / (data at /api/top), /healthz and /metrics.

Options:
  --help                  this text
  --listen HOST:PORT      address to listen on (default 127.0.0.1:8577; port 0 picks a free one)
  --store sqlite:PATH     keep the board in a SQLite file (default sqlite:pobbly-rank.db)
  --store redis://HOST:PORT
                          keep the board, seen-set and rate limits in Redis, shared by every
                          server that uses it
  --key-file FILE         the signing key (trailing newlines and spaces ignored); without it the
                          key is read from the environment variable POBBLY_SIGN_KEY
  --max-score N           highest score accepted (default 99999999)
  --rate-device N         requests per device per window (default 30; 0 turns it off)
  --rate-address N        requests per client address per window (default 600; 0 turns it off)
  --rate-window SECONDS   length of a rate-limit window (default 60)
  --max-replay-keys N     replay keys of accepted uploads, proofs and tickets held in memory
                          at most, 24 bytes each (SQLite store; default 2000000); at the bound
                          they are refused 503 "full", with Retry-After, until keys expire
  --max-connections N     connections held at once; more are refused (default 10000)
  --max-connections-per-address N
                          connections one client address (an IPv6 /64) may hold (default
                          1000; 0 is no bound)
  --admin-listen HOST:PORT
                          also answer /healthz and /metrics (only) on this address, with room
                          of their own when every other connection is taken
  --proxy-address ADDR    requests from ADDR (a proxy such as nginx) are counted under the
                          client address in their X-Real-IP header, for the rate limits and
                          the access log
  --rate-search N         board searches (/api/top?q=) per client address per window
                          (default 60; 0 turns it off)
  --read-timeout SECONDS  idle or slow connections are closed after this (default 10)
  --threads N             worker threads (default: one per core)
  --web DIR               serve the files of DIR under /play/ (the game's web build)
  --access-log FILE       one JSON line per request to FILE, "-" for standard output (the
                          default) or "off"
  --ready-file FILE       once listening, write HOST:PORT to FILE
  --require-proof         rank only verified scores (a proof of the game was played again and
                          ended with the score) on the page and in the rank query
  --require-ticket        give each new game a single-use ticket at GET /api/ticket (its
                          device, the server's time, a nonce, under a MAC with a secret of
                          the servers'; without the flag it answers "off"), and verify only proofs that carry an unused ticket
                          of their own device whose time is within 5 seconds of their start
                          clock; a game started offline stays unverified
  --ticket-key-file FILE  the tickets' secret, at least 16 bytes (trailing newlines and spaces
                          ignored), the same file for every server of one store; without it
                          the store keeps one, made once by the first server
  --proof-workers N       threads that play proofs again (default: half the cores, at least 1)
  --proof-queue N         proofs waiting for a worker at most; more are refused (default 256)
  --proof-max-age SECONDS how long before its time stamp a proof's game may have started,
                          its own length aside: a game's proof is sent again until answered
                          (default 604800, 7 days; at least 300)
  --assets DIR            the game's asset pack the proofs are played with (default: the
                          pack of this build)

SIGTERM or SIGINT finishes the requests in flight, then closes the store.
)";
}

// Starts at argv[1], past the program's name; with no arguments the defaults come back as they
// are. A value is a separate argument, taken whatever it looks like: "--web --help" sets webDir to
// "--help".
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view flag = argv[i];
    // Asking for help does not end the parse: a wrong argument after it still makes the call fail.
    if (flag == "--help" || flag == "-h") {
      o.help = true;
      continue;
    }
    // Flags without a value are matched before the value is taken; further down they would swallow
    // the next argument, or be refused in last place.
    if (flag == "--require-proof") {
      o.requireProof = true;
      continue;
    }
    if (flag == "--require-ticket") {
      o.requireTicket = true;
      continue;
    }
    if (i + 1 >= argc) {
      error = std::string(flag) + " needs a value (see --help)";
      return std::nullopt;
    }
    // Moving i here uses the value up, so the loop goes on at the next flag.
    std::string_view value = argv[++i];
    int64_t number = 0;
    // Returns std::nullopt, which converts to the empty result, so a branch can set the message
    // and leave in one statement.
    auto bad = [&](const char* what) {
      error = std::string("bad value for ") + std::string(flag) + ": " + std::string(value) + " (" + what + ")";
      return std::nullopt;
    };
    if (flag == "--listen") {
      if (!parseHostPort(value, o.listenHost, number)) return bad("want HOST:PORT");
      o.listenPort = static_cast<uint16_t>(number);
    } else if (flag == "--store") {
      // 7 is the length of "sqlite:", so a bare "sqlite:" without a path falls through to the
      // error below.
      if (value.starts_with("sqlite:") && value.size() > 7) {
        o.redis = false;
        o.sqlitePath = std::string(value.substr(7));
      } else if (value.starts_with("redis://")) {
        std::string_view rest = value.substr(8);
        if (rest.ends_with("/")) rest.remove_suffix(1);
        if (!parseHostPort(rest, o.redisHost, number) || number == 0)
          return bad("want sqlite:PATH or redis://HOST:PORT");
        o.redis = true;
        o.redisPort = static_cast<int>(number);
      } else {
        return bad("want sqlite:PATH or redis://HOST:PORT");
      }
    } else if (flag == "--key-file") {
      o.keyFile = std::string(value);
    } else if (flag == "--ticket-key-file") {
      o.ticketKeyFile = std::string(value);
    } else if (flag == "--max-score") {
      // Scores are kept exactly up to 2^53 - 1 (Redis ranks them as doubles).
      if (!parseNumber(value, 0, 9007199254740991, number)) return bad("want a number from 0 to 9007199254740991");
      o.maxScore = number;
    } else if (flag == "--rate-device" || flag == "--rate-address") {
      // One check serves both flags, then the flag picks the field. 0 is let through because it
      // turns the limit off.
      if (!parseNumber(value, 0, INT32_MAX, number)) return bad("want a number from 0");
      (flag == "--rate-device" ? o.limits.perDevice : o.limits.perAddress) = number;
    } else if (flag == "--rate-window") {
      if (!parseNumber(value, 1, 86400, number)) return bad("want 1 to 86400 seconds");
      o.limits.rateWindowSeconds = number;
    } else if (flag == "--max-replay-keys") {
      // At the 24 bytes a key the help text gives, the default of 2000000 comes to 48 MB and the
      // highest value to 24 GB.
      if (!parseNumber(value, 1, 1000000000, number)) return bad("want 1 to 1000000000");
      o.limits.maxReplayKeys = static_cast<size_t>(number);
    } else if (flag == "--max-connections") {
      if (!parseNumber(value, 1, 1000000, number)) return bad("want 1 to 1000000");
      o.maxConnections = static_cast<size_t>(number);
    } else if (flag == "--max-connections-per-address") {
      // Takes 0, unlike --max-connections, since here it means no bound.
      if (!parseNumber(value, 0, 1000000, number)) return bad("want 0 to 1000000");
      o.maxConnectionsPerAddress = static_cast<size_t>(number);
    } else if (flag == "--admin-listen") {
      if (!parseHostPort(value, o.adminHost, number)) return bad("want HOST:PORT");
      o.adminPort = static_cast<uint16_t>(number);
    } else if (flag == "--proxy-address") {
      o.proxyAddress = std::string(value);
    } else if (flag == "--rate-search") {
      if (!parseNumber(value, 0, INT32_MAX, number)) return bad("want a number from 0");
      o.limits.perSearch = number;
    } else if (flag == "--read-timeout") {
      if (!parseNumber(value, 1, 3600, number)) return bad("want 1 to 3600 seconds");
      o.readTimeoutSeconds = static_cast<int>(number);
    } else if (flag == "--threads") {
      // 0 is refused although Options holds it as the default: one thread per core is had by
      // leaving the flag out. --proof-workers does the same.
      if (!parseNumber(value, 1, 1024, number)) return bad("want 1 to 1024");
      o.threads = static_cast<unsigned>(number);
    } else if (flag == "--web") {
      o.webDir = std::string(value);
    } else if (flag == "--access-log") {
      o.accessLog = std::string(value);
    } else if (flag == "--ready-file") {
      o.readyFile = std::string(value);
    } else if (flag == "--proof-workers") {
      if (!parseNumber(value, 1, 1024, number)) return bad("want 1 to 1024");
      o.proofWorkers = static_cast<unsigned>(number);
    } else if (flag == "--proof-queue") {
      if (!parseNumber(value, 1, 100000, number)) return bad("want 1 to 100000");
      o.proofQueue = static_cast<size_t>(number);
    } else if (flag == "--proof-max-age") {
      // 365 * 86400 is the 31536000 of the message. The low end equals the default windowSeconds
      // of ProofCheckOptions; clockFits uses the larger of the two.
      if (!parseNumber(value, 300, 365 * 86400, number)) return bad("want 300 to 31536000 seconds");
      o.proofMaxAgeSeconds = number;
    } else if (flag == "--assets") {
      o.assetsDir = std::string(value);
    } else {
      error = "unknown option " + std::string(flag) + " (see --help)";
      return std::nullopt;
    }
  }
  // Options are not checked against each other: --ticket-key-file without --require-ticket, for
  // one, parses.
  return o;
}

}  // namespace rankd
