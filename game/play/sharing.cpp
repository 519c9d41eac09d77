// Sharing the final score: the host application does the sharing, and a host that has a word
// about it (the desktop: where the card went) gets it shown over the game for 2 s.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/render/text_label.h"
#include "engine/services/host_bridge.h"
#include "game/play/game_scene_constants.h"
#include "game/play/new_game_view.h"

namespace pobbly {

using namespace game;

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

// The host's line about the share just made ("saved to ..., text copied" on the desktop), or
// nothing where the host has none.
std::string shareNoteOf(HostBridge& host) {
  auto note = host.findStatic(kSharingClass, "shareNote", "()Ljava/lang/String;");
  if (!note) return {};
  auto text = BasicActivity::JstringToChar(host, host.call(*note, nullptr, {}));
  return text ? text.get() : "";
}
}  // namespace

void NewGameView::SendToFriendS() {
  if (nameEntryOpen == 1) return;
  share(director_.host(), "ShareFriendS", finalScore, true);
  showShareNote();
}

void NewGameView::SendToQuan() {
  if (nameEntryOpen == 1) return;
  share(director_.host(), "ShareQuan", finalScore, false);
  showShareNote();
}

void NewGameView::showShareNote() {
  const std::string text = shareNoteOf(director_.host());
  if (text.empty()) return;
  // A second share replaces the note of the first.
  while (Node* old = getChildByTag(kTagShareNote)) removeChild(old, true);
  auto note = TextLabel::create(director_, text, "黑体", kShareNoteSize);
  if (!note) return;
  // Wider than the screen (a long folder): shrunk to fit, never cut.
  const Size size = note->contentSize();
  if (size.width > kShareNoteWidth) note->setScale(kShareNoteWidth / size.width);
  note->setPosition(kShareNoteAt);
  note->setTag(kTagShareNote);
  // On a strip of the game's shade, so that it reads over any picture.
  std::vector<std::shared_ptr<Node>> shown{note};
  if (auto strip = Sprite::create(director_, "UI/yingying.png")) {
    const Size shade = strip->contentSize();
    const float height = std::min(size.height, kShareNoteWidth * size.height / size.width) + 12;
    strip->setScale((kShareNoteWidth + 20) / shade.width, height / shade.height);
    strip->setPosition(kShareNoteAt);
    strip->setTag(kTagShareNote);
    shown.insert(shown.begin(), strip);
  }
  for (auto& node : shown) {
    Node* n = node.get();
    addChild(node, kZShareNote);
    n->runAction(Sequence::create({DelayTime::create(kShareNoteSeconds - kShareNoteFade),
                                   FadeOut::create(kShareNoteFade),
                                   CallFunc::create([this, n] { removeChild(n, true); }, "ShareNoteGone")}));
  }
}

}  // namespace pobbly
