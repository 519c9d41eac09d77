// Sharing the final score: the host application does the sharing.
#include "engine/core/director.h"
#include "engine/services/host_bridge.h"
#include "game/board/new_game_view.h"

namespace pobbly {

namespace {
// The sharing calls name the host class with a dot; the bridge looks it up with slashes.
constexpr const char* kSharingClass = "net.qerva.pobbly/PobblyMM";
}  // namespace

void NewGameView::SendToFriendS() {
  if (nameEntryOpen == 1) return;
  HostBridge& host = director_.host();
  auto getter = host.findStatic(kSharingClass, "returnObject", "()Ljava/lang/Object;");
  if (!getter) return;
  HostValue sharer = host.call(*getter, nullptr, {});
  auto share = host.findInstance(sharer, "ShareFriendS", "(I)V");
  if (!share) return;
  if (finalScore != 0) host.call(*share, &sharer, {finalScore});
}

void NewGameView::SendToQuan() {
  if (nameEntryOpen == 1) return;
  HostBridge& host = director_.host();
  auto getter = host.findStatic(kSharingClass, "returnObject", "()Ljava/lang/Object;");
  if (!getter) return;
  HostValue sharer = host.call(*getter, nullptr, {});
  auto share = host.findInstance(sharer, "ShareQuan", "(I)V");
  if (!share) return;
  host.call(*share, &sharer, {finalScore});
}

}  // namespace pobbly
