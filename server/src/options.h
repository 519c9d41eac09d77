// The command line of pobbly-rankd.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/src/store.h"

namespace rankd {

struct Options {
  std::string listenHost = "127.0.0.1";
  uint16_t listenPort = 8577;
  // "sqlite:PATH" or "redis://HOST:PORT", split.
  bool redis = false;
  std::string sqlitePath = "pobbly-rank.db";
  std::string redisHost;
  int redisPort = 6379;
  std::string keyFile;
  int64_t maxScore = 99999999;
  AdmissionLimits limits{.perAddress = 600, .perDevice = 30, .perSearch = 60};
  size_t maxConnections = 10000;
  // Connections one client (an IPv4 address or an IPv6 /64) may hold; 0 is no bound.
  size_t maxConnectionsPerAddress = 1000;
  // A second listening address that answers /healthz and /metrics only, with room of its own.
  std::string adminHost;
  // Requests from this address (a proxy in front) are counted under the client address its
  // X-Real-IP header names.
  std::string proxyAddress;
  uint16_t adminPort = 0;
  int readTimeoutSeconds = 10;
  unsigned threads = 0;  // 0: one per core
  std::string webDir;
  std::string accessLog = "-";
  std::string readyFile;
  bool requireProof = false;
  // Only proofs of games started with a ticket of these servers' (GET /api/ticket) verify.
  bool requireTicket = false;
  // The tickets' secret; without it the store keeps one, made by the first server that needs it.
  std::string ticketKeyFile;
  unsigned proofWorkers = 0;  // 0: half the cores, at least one
  size_t proofQueue = 256;
  int64_t proofMaxAgeSeconds = 7 * 24 * 3600;
  std::string assetsDir = POBBLY_DEFAULT_ASSETS;
  bool help = false;
};

// Parses the arguments; nothing, with the reason in `error`, when they are wrong.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string& error);
std::string helpText();

}  // namespace rankd
