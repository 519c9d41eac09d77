/*
 * Drives one world frame by frame. Input calls and scene changes are only queued; step() takes the
 * pending scene first, then the queued input, then timers, actions, a running transition and the
 * hooks, and draw() shows the result. Input passes the watchers, then the key focus or dispatch(),
 * which hands it to touches, the text focus or the back-key layers. A transition is itself the
 * running scene while it lasts, so scene code checks for it before touching running_. Callbacks
 * may change scenes, focus or layers, which is why state is often moved or copied before a call.
 */
#include "engine/core/director.h"

#include <algorithm>
#include <functional>

#include "engine/core/layer.h"
#include "engine/core/transition.h"
#include "engine/render/draw_context.h"
#include "engine/render/font_cache.h"
#include "engine/render/particle_config_cache.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/services/audio.h"
#include "engine/services/clock.h"
#include "engine/services/host_bridge.h"
#include "engine/services/log.h"
#include "engine/services/recording_http_client.h"
#include "engine/services/settings_store.h"

namespace pobbly {

// The texture cache reads assetsRoot_, not the moved-from parameter; this works because
// assetsRoot_ is declared before textures_ and so is initialised first.
Director::Director(Services services, std::string assetsRoot)
    : services_(std::move(services)),
      assetsRoot_(std::move(assetsRoot)),
      textures_(std::make_unique<TextureCache>(assetsRoot_)),
      frames_(std::make_unique<SpriteFrameCache>()),
      fonts_(std::make_unique<FontCache>()),
      particleConfigs_(std::make_unique<ParticleConfigCache>()) {
  // Every service but app gets a default here, so the accessors can dereference without a check.
  // services().app may be null.
  if (!services_.settings) services_.settings = std::make_unique<MemorySettingsStore>();
  if (!services_.audio) services_.audio = std::make_unique<RecordingAudio>();
  if (!services_.host) services_.host = std::make_unique<RegistryHostBridge>();
  if (!services_.clock) services_.clock = std::make_unique<SystemClock>();
  if (!services_.random) services_.random = std::make_unique<StdRandom>();
  if (!services_.log) services_.log = std::make_unique<StderrLog>();
  if (!services_.http) services_.http = std::make_unique<RecordingHttpClient>();
}

Director::~Director() {
  // Scenes go before the caches and services they use.
  next_.reset();
  if (running_) {
    // running_ is emptied before the scene's exit code runs, and the local pointer keeps the scene
    // alive until cleanup() has returned.
    std::shared_ptr<Scene> s = std::move(running_);
    if (s->isRunning()) s->onExit();
    s->cleanup();
  }
}

std::string Director::assetPath(const std::string& relative) const {
  if (assetsRoot_.empty()) return relative;
  return assetsRoot_ + "/" + relative;
}

void Director::runWithScene(std::shared_ptr<Scene> scene) {
  // Only the first scene starts at once. With one already running the call becomes a replacement
  // at the next frame, and a null scene is dropped there.
  if (!scene || running_) {
    replaceScene(std::move(scene));
    return;
  }
  running_ = std::move(scene);
  running_->onEnter();
}

void Director::replaceScene(std::shared_ptr<Scene> scene) {
  // One change is held at a time: a second request before the next frame replaces the first, and
  // null leaves a pending one in place.
  if (scene) next_ = std::move(scene);
}

bool Director::isTransitioning() const { return dynamic_cast<Transition*>(running_.get()) != nullptr; }

Scene* Director::currentScene() const {
  if (auto* t = dynamic_cast<Transition*>(running_.get())) return t->incoming();
  return running_.get();
}

void Director::applyPendingScene() {
  if (!next_) return;
  // A change asked for while a transition runs ends that transition first.
  if (isTransitioning()) finishTransition();
  // next_ is emptied before any scene code runs, so a replaceScene() called from onEnter() or
  // onExit() is kept for the next frame.
  std::shared_ptr<Scene> incoming = std::move(next_);
  std::shared_ptr<Scene> outgoing = std::move(running_);
  if (auto* t = dynamic_cast<Transition*>(incoming.get())) {
    // Input is held while the transition runs; a finger already down is cancelled.
    touches_.cancelled(-1);
    // The transition gets the outgoing scene before its own onEnter(). The old scene is not exited
    // here; finishTransition() does that.
    t->begin(outgoing);
    running_ = incoming;
    running_->onEnter();
    return;
  }
  if (outgoing) {
    touches_.cancelled(-1);
    // Without a transition the old scene exits and cleans up before the new one enters, and
    // running_ is null meanwhile.
    if (outgoing->isRunning()) outgoing->onExit();
    outgoing->cleanup();
  }
  running_ = std::move(incoming);
  running_->onEnter();
}

void Director::finishTransition() {
  auto* t = dynamic_cast<Transition*>(running_.get());
  if (!t) return;
  std::shared_ptr<Scene> transition = running_;  // alive until this returns
  std::shared_ptr<Scene> in = t->takeIncoming();
  std::shared_ptr<Scene> out = t->takeOutgoing();
  transition->onExit();
  // The new scene is already the running one when the old scene's onExit() and cleanup() are
  // called.
  running_ = in;
  if (out) {
    if (out->isRunning()) out->onExit();
    out->cleanup();
    out.reset();  // the old scene is destroyed here
  }
}

int64_t Director::WatchedClock::nowSeconds() const {
  int64_t now = d_.services_.clock->nowSeconds();
  // Watchers get the very value the caller gets, as the service is read once per call.
  for (size_t i = 0; i < d_.clockWatchers_.size(); ++i) d_.clockWatchers_[i].second(now);
  return now;
}

// Drops the watch with this id. An id not in the list changes nothing, which lets unwatchInput()
// try both of its lists.
template <class List>
static void forget(List& list, Director::WatchId id) {
  std::erase_if(list, [id](const auto& w) { return w.first == id; });
}

Director::WatchId Director::watchInput(std::function<void(const InputEvent&)> watcher) {
  // One counter numbers the watches of all three lists, so an id found in one list cannot belong
  // to another.
  inputWatchers_.emplace_back(++nextWatch_, std::move(watcher));
  return nextWatch_;
}

void Director::unwatchInput(WatchId id) {
  forget(inputWatchers_, id);
  forget(sceneInputWatchers_, id);
}

Director::WatchId Director::watchSceneInput(std::function<void(const InputEvent&)> watcher) {
  sceneInputWatchers_.emplace_back(++nextWatch_, std::move(watcher));
  return nextWatch_;
}

void Director::deliverToScene(const InputEvent& e) {
  // Watchers are told before dispatch(), and so also see events that it then drops because a
  // transition is running.
  for (size_t i = 0; i < sceneInputWatchers_.size(); ++i) sceneInputWatchers_[i].second(e);
  dispatch(e);
}

Director::WatchId Director::watchClock(std::function<void(int64_t)> watcher) {
  clockWatchers_.emplace_back(++nextWatch_, std::move(watcher));
  return nextWatch_;
}

void Director::unwatchClock(WatchId id) { forget(clockWatchers_, id); }

void Director::pause() { paused_ = true; }
void Director::resume() { paused_ = false; }

void Director::end() {
  if (ended_) return;
  // Set before the scenes are taken down, so an end() called from their exit code returns at once.
  ended_ = true;
  next_.reset();
  if (isTransitioning()) finishTransition();  // both scenes go through their normal exit
  if (running_) {
    std::shared_ptr<Scene> s = std::move(running_);
    touches_.cancelled(-1);
    if (s->isRunning()) s->onExit();
    s->cleanup();
  }
  // Closed last, so scenes can still write settings while they exit.
  services_.settings->close();
}

void Director::step() {
  // Events that arrive during a pause stay queued, and the first step after resume() takes them.
  if (paused_ || ended_) return;
  ++frame_;
  applyPendingScene();

  // Input first: touches and the back key queued since the last frame (most frames have none,
  // and an empty queue is not swapped: a new deque allocates even when nothing goes in it).
  actions_.setInputPhase(true);
  if (!input_.empty()) {
    std::deque<InputEvent> events;
    // The queue is swapped out before the loop, so events that handlers queue wait for the next
    // step and cannot prolong this one.
    events.swap(input_);
    for (const auto& e : events) {
      for (size_t i = 0; i < inputWatchers_.size(); ++i) inputWatchers_[i].second(e);
      switch (e.kind) {
        case InputEvent::KeyDown:
          // queueInput() accepts any id, so the range is checked before the cast to Key.
          if (e.id >= kFirstKey && e.id <= kLastKey) keyFocus_.keyDown(static_cast<Key>(e.id));
          break;
        case InputEvent::KeyUp:
          if (e.id >= kFirstKey && e.id <= kLastKey) keyFocus_.keyUp(static_cast<Key>(e.id));
          break;
        case InputEvent::Pointer:
          keyFocus_.hide();
          break;
        case InputEvent::Down:
        case InputEvent::Move:
          keyFocus_.hide();  // a finger or the mouse is in use again
          deliverToScene(e);
          break;
        case InputEvent::Cancel:
          // The key focus hears of a cancel that concerns its own touch, or of id -1, before the
          // scene does.
          if (e.id == kKeyTouchId || e.id == -1) keyFocus_.pressCancelled();
          deliverToScene(e);
          break;
        default:
          deliverToScene(e);
      }
    }
  }
  actions_.setInputPhase(false);

  scheduler_.tick(frame_);
  actions_.tick(frame_);
  if (auto* t = dynamic_cast<Transition*>(running_.get())) {
    // advance() may end in finishTransition(), which replaces running_; this reference keeps the
    // transition alive until advance() returns.
    std::shared_ptr<Scene> keep = running_;
    t->advance();
  }
  services_.http->pump();
  for (auto& hook : hooks_) hook();
  // The highlight follows what this step opened, moved or took away.
  keyFocus_.follow();
}

namespace {
// Collects the drawing position of each node in owners during one walk of the scene. owners must
// be sorted, as it is searched by halves; next counts every node visited.
struct DrawRanks {
  std::vector<const Node*> owners;  // sorted
  std::vector<std::pair<const Node*, long>> found;
  long next;
};
// Children with a negative z-order are drawn before their parent, the rest after it.
void rankInDrawingOrder(const Node& n, DrawRanks& r) {
  const auto& children = n.children();
  size_t i = 0;
  // Relies on children being ordered by z-order, as the loop stops at the first that is not
  // negative. A parent with childless children at -1 and 2 gives them ranks 0 and 2 and takes 1
  // itself.
  for (; i < children.size() && children[i]->zOrder() < 0; ++i) rankInDrawingOrder(*children[i], r);
  if (std::binary_search(r.owners.begin(), r.owners.end(), &n)) r.found.emplace_back(&n, r.next);
  ++r.next;
  for (; i < children.size(); ++i) rankInDrawingOrder(*children[i], r);
}
}  // namespace

void Director::dispatch(const InputEvent& e) {
  if (!running_) return;
  if (isTransitioning()) return;  // input is held during a transition
  switch (e.kind) {
    case InputEvent::Down: {
      // The running scene's nodes in drawing order, so that what is drawn on top is asked
      // first among handlers of one priority. Every node is counted, and the count kept only
      // for the nodes of handlers, the only ones asked about.
      DrawRanks ranks{touches_.owners(), {}, 0};
      std::sort(ranks.owners.begin(), ranks.owners.end());
      rankInDrawingOrder(*running_, ranks);
      touches_.began(e.id, e.p, [&](const Node* n) {
        for (const auto& [node, rank] : ranks.found)
          if (node == n) return rank;
        // A handler whose node is not in the running scene ranks below every drawn node, since
        // real ranks start at 0.
        return -1L;
      });
      break;
    }
    case InputEvent::Move:
      touches_.moved(e.id, e.p);
      break;
    case InputEvent::Up:
      touches_.ended(e.id, e.p);
      break;
    case InputEvent::Cancel:
      touches_.cancelled(e.id);
      break;
    case InputEvent::Text:
    case InputEvent::Compose:
    case InputEvent::Backspace:
    case InputEvent::Return:
    case InputEvent::ReplaceText: {
      auto owner = textOwner_.lock();
      // textTarget_ is a plain pointer, valid only as long as its node. Locking the owner proves
      // the node is alive and keeps it so during the call; otherwise the text is dropped.
      if (!owner || !owner->isRunning() || !textTarget_) break;
      TextInputTarget* t = textTarget_;
      if (e.kind == InputEvent::Text) t->insertText(e.text);
      if (e.kind == InputEvent::Compose) t->setComposition(e.text);
      if (e.kind == InputEvent::Backspace) t->deleteBackward();
      if (e.kind == InputEvent::Return) t->returnPressed();
      if (e.kind == InputEvent::ReplaceText) t->replaceText(e.text);
      break;
    }
    case InputEvent::KeyDown:
    case InputEvent::KeyUp:
    case InputEvent::Pointer:
      break;  // the keyboard's focus takes these in step()
    case InputEvent::Back: {
      // A handler may add or remove layers, so the loop walks a copy and looks each layer up in
      // the live list before touching it. One removed by an earlier handler is skipped, and one
      // added now waits for the next back key.
      auto layers = keypadLayers_;
      for (Layer* l : layers)
        if (std::find(keypadLayers_.begin(), keypadLayers_.end(), l) != keypadLayers_.end()) {
          auto keep = l->self();
          l->onBackKey();
        }
      break;
    }
  }
}

void Director::draw(Renderer& renderer, const std::function<void(Renderer&)>& over) {
  // The clear covers the whole output: outside the design area it is the letterbox's bars.
  renderer.beginFrame(view_.backdrop());
  {
    DrawContext dc(renderer);
    // What this frame's input started shows at once (see ActionManager::showFirstStepsOfInput).
    auto shown = actions_.showFirstStepsOfInput(frame_);
    if (running_) running_->visit(dc);
    // Flushed before the highlight and `over` are drawn, so that the scene lies beneath them.
    dc.flush();
    ActionManager::putBack(shown);
  }
  keyFocus_.draw(renderer);
  if (over) over(renderer);
  renderer.endFrame();
}

// These calls only queue, in order of arrival; nothing reacts until the next step().
void Director::touchDown(int id, Vec2 p) { input_.push_back({InputEvent::Down, id, p}); }
void Director::touchMove(int id, Vec2 p) { input_.push_back({InputEvent::Move, id, p}); }
void Director::touchUp(int id, Vec2 p) { input_.push_back({InputEvent::Up, id, p}); }
void Director::touchCancel(int id) { input_.push_back({InputEvent::Cancel, id, {}}); }
void Director::backKey() { input_.push_back({InputEvent::Back, 0, {}}); }
void Director::keyDown(Key key) { input_.push_back({InputEvent::KeyDown, static_cast<int>(key), {}}); }
void Director::keyUp(Key key) { input_.push_back({InputEvent::KeyUp, static_cast<int>(key), {}}); }
void Director::pointerMoved() { input_.push_back({InputEvent::Pointer, 0, {}}); }
void Director::typeText(std::string utf8) { input_.push_back({InputEvent::Text, 0, {}, std::move(utf8)}); }
void Director::composeText(std::string utf8) { input_.push_back({InputEvent::Compose, 0, {}, std::move(utf8)}); }
void Director::textBackspace() { input_.push_back({InputEvent::Backspace, 0, {}}); }
void Director::textReturn() { input_.push_back({InputEvent::Return, 0, {}}); }
void Director::replaceText(std::string utf8) { input_.push_back({InputEvent::ReplaceText, 0, {}, std::move(utf8)}); }

void Director::setTextInputFocus(TextInputTarget* target, std::weak_ptr<Node> owner) {
  textTarget_ = target;
  textOwner_ = std::move(owner);
  if (textInputListener_ && target) {
    // The request lives only for this call, so a listener must copy what it wants to keep.
    TextInputRequest request = target->textInputRequest();
    textInputListener_(&request);
  }
}

void Director::clearTextInputFocus(TextInputTarget* target) {
  // A field that has already lost the focus to another may still call this; the check keeps it
  // from taking the focus away from the new holder.
  if (textTarget_ != target || !target) return;
  textTarget_ = nullptr;
  textOwner_.reset();
  if (textInputListener_) textInputListener_(nullptr);
}

// The owner is checked because textTarget_ itself is not cleared when its node dies.
TextInputTarget* Director::textInputFocus() const { return textOwner_.expired() ? nullptr : textTarget_; }

void Director::addKeypadLayer(Layer* layer) {
  // A layer is listed once however often it registers, so one back key reaches it once.
  if (std::find(keypadLayers_.begin(), keypadLayers_.end(), layer) == keypadLayers_.end())
    keypadLayers_.push_back(layer);
}

void Director::removeKeypadLayer(Layer* layer) { std::erase(keypadLayers_, layer); }

}  // namespace pobbly
