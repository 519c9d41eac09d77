/*
 * Looks the request's path up among the built-in page files: the first exact match is sent,
 * anything else gets 404.
 */
#include "server/src/page_endpoint.h"

#include "server/src/page_files.h"

namespace rankd {

void answerPage(Request& request, Responder& responder) {
  for (const PageFile& file : pageFiles())
    if (file.path == request.target.path)
      return responder.replyBytes(Endpoint::Page, Status::Ok, file.body, file.contentType, nullptr);
  responder.reply(Endpoint::Page, Status::NotFound, "not found\n");
}

}  // namespace rankd
