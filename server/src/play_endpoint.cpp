/*
 * Answers from the web build's directory: webFileReply judges the path and two request headers,
 * and its result becomes the reply.
 */
#include "server/src/play_endpoint.h"

#include <boost/beast/http/field.hpp>

namespace rankd {

void answerPlay(Request& request, Responder& responder, EndpointContext& context) {
  namespace http = boost::beast::http;
  const std::string& root = context.services.options.webDir;
  if (root.empty()) return responder.reply(Endpoint::Play, Status::NotFound, "no web build is served here\n");
  // Beast gives an empty string for a header the request lacks, so neither is checked first.
  WebFileReply file = webFileReply(root, request.target.path, request.message[http::field::accept_encoding],
                                   request.message[http::field::if_none_match]);
  if (file.kind == WebFileReply::Kind::NotFound) return responder.reply(Endpoint::Play, Status::NotFound, "not found\n");
  responder.replyFile(file);
}

}  // namespace rankd
