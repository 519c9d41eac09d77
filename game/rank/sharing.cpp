// Sharing the final score: the host application does the sharing.
#include "engine/core/director.h"
#include "engine/services/host_bridge.h"
#include "game/board/new_game_view.h"

namespace pobbly {

namespace {
// The sharing calls name the host class with a dot; the bridge looks it up with slashes.
constexpr const char* kSharingClass = "net.qerva.pobbly/PobblyMM";

// Asks the host for its sharing object and calls the share method on it with the score; a
// missing method ends it silently. The friend share passes nothing for a score of 0.
void share(HostBridge& host, const char* method, int32_t score, bool onlyWithPoints) {
  auto getter = host.findStatic(kSharingClass, "returnObject", "()Ljava/lang/Object;");
  if (!getter) return;
  HostValue sharer = host.call(*getter, nullptr, {});
  auto call = host.findInstance(sharer, method, "(I)V");
  if (!call) return;
  if (onlyWithPoints && score == 0) return;
  host.call(*call, &sharer, {score});
}
}  // namespace

void NewGameView::SendToFriendS() {
  if (nameEntryOpen == 1) return;
  share(director_.host(), "ShareFriendS", finalScore, true);
}

void NewGameView::SendToQuan() {
  if (nameEntryOpen == 1) return;
  share(director_.host(), "ShareQuan", finalScore, false);
}

}  // namespace pobbly
