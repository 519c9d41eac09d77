// The parts of the server that every request may use, made once by main and handed to the
// HTTP server, which hands them on to the endpoints.
#pragma once

#include "server/src/access_log.h"
#include "server/src/metrics.h"
#include "server/src/options.h"
#include "server/src/proof_checker.h"
#include "server/src/signing_key.h"
#include "server/src/store.h"

namespace rankd {

struct Services {
  const Options& options;
  Store& store;
  const SigningKey& key;
  AccessLog& log;
  Metrics& metrics;
  ProofChecker& proofs;
};

}  // namespace rankd
