// Which endpoint answers a request read whole: the method each path takes (a proof is posted,
// everything else is a GET or a HEAD), the bound on a GET's body, the admin address's two
// paths, and the client the request is from (behind the trusted proxy, the address its
// X-Real-IP names).
#pragma once

#include "server/src/endpoint.h"
#include "server/src/services.h"
#include "server/src/store_pool.h"

namespace rankd {

class Router {
 public:
  explicit Router(Services services);
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;

  // `request.record.remote` holds the connection's peer when it comes in.
  void route(Request& request, Responder& responder);
  // A proof whose declared length is over the bound, refused before its body is read.
  void refuseProofBody(Responder& responder);

 private:
  void clientOf(Request& request) const;

  // Declared before the context that refers to it; its destructor waits for the store calls
  // in flight.
  StorePool storePool_;
  ReplyCache topPages_;
  EndpointContext context_;
};

}  // namespace rankd
