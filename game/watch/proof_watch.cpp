/*
 * Plays a recorded game again and draws the watcher's overlay on it. The host calls realStep for
 * each step of real time; it ages the finger marks, then runs game steps through gameStep, which
 * also collects the touches of each step. drawOver shows what those steps left behind (marks,
 * frame count, end) without advancing the game. Pause, speed and jump set fields that the next
 * realStep acts on; a jump also shuts the effects gate at once.
 */
#include "game/watch/proof_watch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/node.h"
#include "engine/render/draw_context.h"
#include "engine/render/renderer.h"
#include "engine/render/text_label.h"
#include "engine/services/audio.h"
#include "engine/services/log.h"

namespace pobbly {

// The platform's audio, with the effects left out while the watch jumps to the end: thousands
// of them in a second would only be noise. The music plays on.
class ProofWatch::EffectsGate : public AudioEngine {
 public:
  explicit EffectsGate(std::unique_ptr<AudioEngine> inner) : inner_(std::move(inner)) {}
  bool open = true;
  void playEffect(std::string_view path) override {
    // The gate is looked at only when an effect starts, so one already sounding when a jump begins
    // is not cut off.
    if (open) inner_->playEffect(path);
  }
  void pauseAllEffects() override { inner_->pauseAllEffects(); }
  void resumeAllEffects() override { inner_->resumeAllEffects(); }
  void stopAllEffects() override { inner_->stopAllEffects(); }
  void playBackgroundMusic(std::string_view path, bool loop) override { inner_->playBackgroundMusic(path, loop); }
  void pauseBackgroundMusic() override { inner_->pauseBackgroundMusic(); }
  void resumeBackgroundMusic() override { inner_->resumeBackgroundMusic(); }
  void stopBackgroundMusic() override { inner_->stopBackgroundMusic(); }

 private:
  std::unique_ptr<AudioEngine> inner_;
};

namespace {

constexpr const char* kFont = "黑体";
constexpr float kStateFontSize = 20;
constexpr float kEndFontSize = 26;
// The state line's strip along the top edge, over the game's top bar, and the end's box below it.
constexpr float kStripHeight = 30;
constexpr float kProgressHeight = 4;
constexpr float kStripMargin = 12;
constexpr float kEndBoxTop = 800;
constexpr float kEndBoxHeight = 84;
constexpr float kEndBoxWidth = 420;
constexpr Color4 kStripColour{0, 0, 0, 150};
constexpr Color4 kProgressColour{255, 214, 64, 255};
constexpr Color4 kTextColour{255, 255, 255, 255};
constexpr Color4 kSameColour{140, 255, 140, 255};
constexpr Color4 kOtherColour{255, 120, 120, 255};
constexpr Color4 kMarkFill{255, 255, 255, 110};
constexpr Color4 kMarkRing{255, 255, 255, 230};
constexpr float kMarkRadius = 22;
constexpr float kRingWidth = 3;
constexpr int kMarkSegments = 32;

// Two triangles, a-b-d and a-d-e, share the diagonal from (x0, y0) to (x1, y1).
void rect(std::vector<Vertex>& v, float x0, float y0, float x1, float y1, Color4 c) {
  Vertex a{{x0, y0}, 0, 0, c}, b{{x1, y0}, 0, 0, c}, d{{x1, y1}, 0, 0, c}, e{{x0, y1}, 0, 0, c};
  v.insert(v.end(), {a, b, d, a, d, e});
}

// Only the alpha is scaled: kMarkFill's 110 at f = 0.5 becomes 55. f must lie in 0 to 1 for the
// result to fit the byte.
Color4 faded(Color4 c, float f) { return {c.r, c.g, c.b, static_cast<uint8_t>(std::lround(c.a * f))}; }

// A disc with a ring around it, at `opacity` of its colours.
void mark(std::vector<Vertex>& v, Vec2 at, float opacity) {
  // Each of the 32 segments is three triangles: one of the disc out to radius 22 - 3 = 19, and two
  // for the ring from 19 to 22. Disc and ring meet without overlapping, because both colours are
  // translucent and would blend twice where they overlapped.
  const Color4 fill = faded(kMarkFill, opacity), ring = faded(kMarkRing, opacity);
  for (int i = 0; i < kMarkSegments; ++i) {
    const float a0 = 2 * float(M_PI) * i / kMarkSegments, a1 = 2 * float(M_PI) * (i + 1) / kMarkSegments;
    const Vec2 u0{std::cos(a0), std::sin(a0)}, u1{std::cos(a1), std::sin(a1)};
    const float in = kMarkRadius - kRingWidth;
    auto at_ = [&](Vec2 u, float r) { return Vec2{at.x + u.x * r, at.y + u.y * r}; };
    v.push_back({at, 0, 0, fill});
    v.push_back({at_(u0, in), 0, 0, fill});
    v.push_back({at_(u1, in), 0, 0, fill});
    v.push_back({at_(u0, in), 0, 0, ring});
    v.push_back({at_(u0, kMarkRadius), 0, 0, ring});
    v.push_back({at_(u1, kMarkRadius), 0, 0, ring});
    v.push_back({at_(u0, in), 0, 0, ring});
    v.push_back({at_(u1, kMarkRadius), 0, 0, ring});
    v.push_back({at_(u1, in), 0, 0, ring});
  }
}

// Minutes and seconds at 60 frames a second, with part seconds cut off: 5430 frames are 90 whole
// seconds, shown as "1:30".
std::string clockText(uint64_t frames) {
  const uint64_t seconds = frames / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}

}  // namespace

ProofWatch::ProofWatch(GameProof proof, const std::string& assetsDir, std::unique_ptr<AudioEngine> audio,
                       std::unique_ptr<Log> log)
    : proof_(std::move(proof)), playback_(proof_, assetsDir, [&] {
        // This runs while playback_ is being initialised, which fixes the order of the members in
        // the class: proof_ must come before playback_, which is built from it, and effects_ too,
        // or its nullptr initialiser would run afterwards and wipe the pointer set here. The gate
        // itself belongs to the playback's outputs. Without platform audio a RecordingAudio takes
        // its place, so the gate has an engine to forward to.
        auto gate = std::make_unique<EffectsGate>(audio ? std::move(audio) : std::make_unique<RecordingAudio>(0));
        effects_ = gate.get();
        return ProofPlayback::Outputs{std::move(gate), std::move(log)};
      }()) {}

ProofWatch::~ProofWatch() = default;

bool ProofWatch::setSpeed(int speed) {
  if (std::find(std::begin(kSpeeds), std::end(kSpeeds), speed) == std::end(kSpeeds)) return false;
  speed_ = speed;
  return true;
}

void ProofWatch::jumpToEnd() {
  // At the end a jump must not begin: realStep would take its finished branch each time and never
  // reach the lines that clear jumping_ and open the gate again.
  if (finished()) return;
  jumping_ = true;
  paused_ = false;
  effects_->open = false;
}

void ProofWatch::gameStep() {
  // Touches are noted after every single game step, not once per realStep, since at 8x lastInput
  // would otherwise show only the last of the eight steps.
  playback_.step();
  noteTouches();
}

void ProofWatch::realStep() {
  if (paused_ || director().isPaused() || director().hasEnded()) return;
  // Marks age before the game steps, so a finger lifted in this call is still drawn at full
  // strength once. While paused they do not age either.
  ageMarks();
  if (finished()) {
    // The game's own screen after its end (the result panel coming in), with no input.
    gameStep();
    return;
  }
  if (jumping_) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kJumpSecondsPerStep);
    // At least one step runs even if it alone takes longer than the time allowed, so a jump makes
    // progress on a slow machine.
    do gameStep();
    while (!finished() && std::chrono::steady_clock::now() < until);
    if (finished()) {
      jumping_ = false;
      effects_->open = true;
    }
    return;
  }
  // The loop stops at the end of the proof even in the middle of a batch, so the end screen then
  // runs at one step per call whatever the speed.
  for (int i = 0; i < speed_ && !finished(); ++i) gameStep();
}

void ProofWatch::noteTouches() {
  using Kind = Director::InputEvent::Kind;
  for (const GameProof::Input& in : playback_.lastInput()) {
    const auto& e = in.event;
    // A finger has at most one mark that is down. Its earlier, lifted marks are passed over here
    // and fade on their own, so quick taps leave several marks at once.
    auto held = std::find_if(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.down && m.finger == e.id; });
    switch (e.kind) {
      case Kind::Down:
        // A second Down without an Up releases the old mark first, which keeps to one held mark
        // per finger. held is not used after push_back, which may move the marks.
        if (held != marks_.end()) held->down = false;
        marks_.push_back({e.id, e.p, true, kMarkFadeSteps});
        break;
      case Kind::Move:
        if (held != marks_.end()) held->at = e.p;
        break;
      case Kind::Up:
        if (held != marks_.end()) {
          held->at = e.p;
          held->down = false;
        }
        break;
      case Kind::Cancel:
        if (held != marks_.end()) held->down = false;
        break;
      default:
        break;
    }
  }
}

void ProofWatch::ageMarks() {
  // A held mark keeps its full kMarkFadeSteps. After the lift it loses one per realStep, so it is
  // half faded after 12 and removed at the 24th, 0.4 s later.
  for (Mark& m : marks_)
    if (!m.down) --m.fade;
  std::erase_if(marks_, [](const Mark& m) { return !m.down && m.fade <= 0; });
}

void ProofWatch::buildLabels() {
  // Built at the first drawing and not tried again. overlay_ owns the labels, which keeps the raw
  // pointers good; a label that could not be made stays null, and drawOver checks for that. The
  // node is not added to any scene here: drawOver visits it itself.
  if (overlay_) return;
  Director& d = director();
  overlay_ = Node::create(d);
  auto add = [&](float size, Vec2 at, float anchorX = 0.5f) -> TextLabel* {
    auto label = TextLabel::create(d, "", kFont, size);
    if (!label) return nullptr;
    label->setAnchorPoint({anchorX, 0.5f});
    label->setPosition(at);
    label->setColor(kTextColour);
    TextLabel* raw = label.get();
    overlay_->addChild(std::move(label));
    return raw;
  };
  const Size design = d.designSize();
  // The speed at the left, the time at the right: the middle of the top edge is left to a host's
  // own button (the page's fullscreen switch).
  stateLine_ = add(kStateFontSize, {kStripMargin, design.height - kStripHeight / 2}, 0);
  timeLine_ = add(kStateFontSize, {design.width - kStripMargin, design.height - kStripHeight / 2}, 1);
  // The box hangs down from kEndBoxTop, y growing upwards: the two lines sit at about 776 and 740
  // in a box from 800 to 716.
  endLine_ = add(kEndFontSize, {design.width / 2, kEndBoxTop - kEndBoxHeight * 0.28f});
  entryLine_ = add(kEndFontSize, {design.width / 2, kEndBoxTop - kEndBoxHeight * 0.72f});
}

void ProofWatch::drawOver(Renderer& renderer) {
  buildLabels();
  const Size design = director().designSize();
  std::vector<Vertex> v;
  for (const Mark& m : marks_) mark(v, m.at, m.down ? 1.0f : float(m.fade) / kMarkFadeSteps);

  // The state line's strip, with the progress along its bottom edge.
  const float top = design.height, bottom = design.height - kStripHeight;
  rect(v, 0, bottom, design.width, top, kStripColour);
  // Steps go on after the end, so the count is capped to keep the bar and the clock within the
  // proof. A proof of no frames counts as done, which avoids dividing by zero.
  const uint64_t played = std::min(playback_.frame(), proof_.frames);
  const float done = proof_.frames ? float(played) / float(proof_.frames) : 1.0f;
  rect(v, 0, bottom, design.width * done, bottom + kProgressHeight, kProgressColour);

  const auto& end = playback_.end();
  if (finished()) {
    const float x0 = (design.width - kEndBoxWidth) / 2;
    rect(v, x0, kEndBoxTop - kEndBoxHeight, x0 + kEndBoxWidth, kEndBoxTop, kStripColour);
  }
  if (!v.empty()) renderer.drawTriangles(0, BlendMode::Alpha, v.data(), v.size());

  // The first case that holds wins. Pausing during a jump leaves jumping_ set, so the pause is
  // shown and the jump goes on once it is lifted.
  std::string state = paused_      ? "Paused at " + std::to_string(speed_) + "x"
                      : jumping_   ? "To the end"
                      : finished() ? "The end"
                                   : std::to_string(speed_) + "x";
  const std::string time = clockText(played) + " / " + clockText(proof_.frames);
  if (stateLine_ && stateLine_->string() != state) stateLine_->setString(state);
  if (timeLine_ && timeLine_->string() != time) timeLine_->setString(time);
  if (endLine_ && entryLine_) {
    std::string final =
        finished() ? "Final score " + (end ? std::to_string(end->finalScore) : std::string("not reached: no game over"))
                   : "";
    std::string entry = finished() ? "The entry's score " + std::to_string(proof_.finalScore) : "";
    if (endLine_->string() != final) endLine_->setString(final);
    if (entryLine_->string() != entry) entryLine_->setString(entry);
    // A proof can finish without the game being over; end is then empty and the line takes the
    // colour of a mismatch.
    const bool same = end && end->finalScore == proof_.finalScore;
    endLine_->setColor(same ? kSameColour : kOtherColour);
  }
  // The labels are visited after the triangles, so the text lies on top of the strip and the box.
  DrawContext dc(renderer);
  overlay_->visit(dc);
}

std::string ProofWatch::stateJson() const {
  const auto& end = playback_.end();
  char text[256];
  // The fixed text is 90 characters and each 64-bit count at most 20 digits, which 256 leaves room
  // for. The temporary string behind c_str() lives until the call is over.
  std::snprintf(text, sizeof text,
                "{\"frame\":%llu,\"frames\":%llu,\"speed\":%d,\"paused\":%s,\"jumping\":%s,\"finished\":%s,"
                "\"finalScore\":%s,\"proofScore\":%d}",
                static_cast<unsigned long long>(std::min(playback_.frame(), proof_.frames)),
                static_cast<unsigned long long>(proof_.frames), speed_, paused_ ? "true" : "false",
                jumping_ ? "true" : "false", finished() ? "true" : "false",
                end ? std::to_string(end->finalScore).c_str() : "null", proof_.finalScore);
  return text;
}

}  // namespace pobbly
