// pobbly-rankd: reads the command line, opens the store, serves until SIGTERM or SIGINT, then
// lets the answers in flight finish and closes the store.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "server/src/access_log.h"
#include "server/src/http_server.h"
#include "server/src/metrics.h"
#include "server/src/options.h"
#include "server/src/proof_checker.h"
#include "server/src/redis_store.h"
#include "server/src/signing_key.h"
#include "server/src/sqlite_store.h"
#include "server/src/ticket.h"

namespace {

// How long the watchdog in main() lets connections finish after a stop signal.
constexpr auto kDrainLimit = std::chrono::seconds(10);

// Writes HOST:PORT to `path` through a temporary file, so a reader never sees half of it.
bool writeReadyFile(const std::string& path, const std::string& address) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary);
    out << address << '\n';
    // Leaving this block closes the stream, so the rename below moves a finished file.
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::optional<rankd::Options> parsed = rankd::parseOptions(argc, argv, error);
  if (!parsed) {
    std::cerr << "pobbly-rankd: " << error << '\n';
    return 2;
  }
  const rankd::Options& options = *parsed;
  if (options.help) {
    std::cout << rankd::helpText();
    return 0;
  }
  std::optional<std::string> keyBytes = rankd::SigningKey::load(options.keyFile, error);
  if (!keyBytes) {
    std::cerr << "pobbly-rankd: " << error << '\n';
    return 2;
  }
  rankd::SigningKey key(std::move(*keyBytes));

  // A log reader that went away is counted as dropped lines, not a reason to stop.
  std::signal(SIGPIPE, SIG_IGN);
  rankd::Metrics metrics;
  const rankd::Ranking ranking = options.requireProof ? rankd::Ranking::VerifiedOnly : rankd::Ranking::All;
  std::unique_ptr<rankd::Store> store;
  if (options.redis) {
    store = std::make_unique<rankd::RedisStore>(options.redisHost, options.redisPort, options.limits, ranking, &metrics);
    if (!store->healthy())
      std::cerr << "pobbly-rankd: Redis at " << options.redisHost << ":" << options.redisPort
                << " does not answer yet; requests get 503 until it does\n";
  } else {
    auto sqlite = std::make_unique<rankd::SqliteStore>(options.sqlitePath, options.limits, ranking);
    if (!sqlite->open(error)) {
      std::cerr << "pobbly-rankd: " << error << '\n';
      return 1;
    }
    store = std::move(sqlite);
  }

  // The tickets' secret, the same for every server of the store: the file's, or the store's.
  std::optional<rankd::SigningKey> ticketSecret;
  if (options.requireTicket) {
    std::optional<std::string> secret = options.ticketKeyFile.empty()
                                            ? store->ticketSecret(rankd::randomSecret())
                                            : rankd::loadTicketSecret(options.ticketKeyFile, error);
    if (!secret) {
      std::cerr << "pobbly-rankd: "
                << (options.ticketKeyFile.empty() ? "the store cannot keep the tickets' secret" : error) << '\n';
      return 1;
    }
    ticketSecret.emplace(std::move(*secret));
  }

  rankd::AccessLog log(options.accessLog, metrics);
  if (!log.ok()) {
    std::cerr << "pobbly-rankd: cannot open the access log " << options.accessLog << '\n';
    return 1;
  }
  unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  // The listening sockets and the signals on the main thread; the connections on threads of
  // their own.
  boost::asio::io_context io(1);
  rankd::IoThreads connectionThreads(threads);
  unsigned proofWorkers =
      options.proofWorkers ? options.proofWorkers : std::max(1u, std::thread::hardware_concurrency() / 2);
  rankd::ProofChecker proofs({.workers = proofWorkers,
                              .queue = options.proofQueue,
                              .windowSeconds = options.limits.replayWindowSeconds,
                              .maxAgeSeconds = options.proofMaxAgeSeconds,
                              .assetsDir = options.assetsDir,
                              .bounds = {},
                              .ticketSecret = ticketSecret ? &*ticketSecret : nullptr},
                             *store, metrics);
  rankd::HttpServer server(io, connectionThreads, {options, *store, key, log, metrics, proofs});
  if (!server.listen(error)) {
    std::cerr << "pobbly-rankd: " << error << '\n';
    return 1;
  }
  auto endpoint = server.endpoint();
  std::string address = endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
  std::cerr << "pobbly-rankd: listening on " << address << " with " << threads << " threads, store "
            << (options.redis ? "redis://" + options.redisHost + ":" + std::to_string(options.redisPort)
                              : "sqlite:" + options.sqlitePath)
            << (options.adminHost.empty() ? std::string()
                                          : ", /healthz and /metrics also on " + server.adminEndpoint().address().to_string() +
                                                ":" + std::to_string(server.adminEndpoint().port()))
            << '\n';
  if (!options.readyFile.empty() && !writeReadyFile(options.readyFile, address)) {
    std::cerr << "pobbly-rankd: cannot write " << options.readyFile << '\n';
    return 1;
  }

  // After a stop signal the threads run until every connection has finished; past the limit
  // they are stopped whatever is left.
  std::mutex stopMutex;
  std::condition_variable stopped;
  bool signalled = false, finished = false;
  boost::asio::signal_set signals(io, SIGTERM, SIGINT);
  signals.async_wait([&](boost::system::error_code ec, int) {
    if (ec) return;
    std::cerr << "pobbly-rankd: stopping: finishing the requests in flight, answering queued proofs 503\n";
    proofs.stopTaking();
    server.drain();
    std::lock_guard lock(stopMutex);
    signalled = true;
    stopped.notify_all();
  });
  std::thread watchdog([&] {
    std::unique_lock lock(stopMutex);
    stopped.wait(lock, [&] { return signalled || finished; });
    if (!stopped.wait_for(lock, kDrainLimit, [&] { return finished; })) {
      io.stop();
      connectionThreads.stop();
    }
  });

  connectionThreads.start();
  io.run();
  connectionThreads.join();
  {
    std::lock_guard lock(stopMutex);
    finished = true;
    stopped.notify_all();
  }
  watchdog.join();
  proofs.close();
  store->close();
  // The last answers of the proofs and the store may have been queued for connections whose
  // threads have ended: they go now, before the server the connections report to.
  connectionThreads.discard();
  log.flush();
  std::cerr << "pobbly-rankd: stopped\n";
  return 0;
}
