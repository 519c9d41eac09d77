/*
 * Turns a finished game's proof into compressed bytes and back, and computes the key that names a
 * game. Encoding runs the fields through raw and then zlib; decodeProof inflates under a size
 * bound and hands the result to parse, which must read the fields in exactly the order raw wrote
 * them. Failures inside parse travel as exceptions, and decodeProof turns their types into a
 * ProofRefusal. The clock writer and reader count readings within a frame by the same rule, so a
 * replay that reads the clock in the same order gets the recorded values.
 */
#include "game/proof/game_proof.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <variant>

#include "engine/core/sha256.h"
#include "game/proof/proof_deflate.h"

namespace pobbly {

using Kind = Director::InputEvent::Kind;

namespace {

constexpr std::string_view kMagic = "PBP";
// The highest kind parse accepts: raw would write a kind numbered above it, but the proof would
// then be refused on reading.
constexpr int kLastKind = Kind::ReplaceText;

// These two tests decide which fields follow an event's kind on the wire. Both raw and parse
// branch on them, so changing either one changes the format.
bool isTouch(Kind k) { return k == Kind::Down || k == Kind::Move || k == Kind::Up || k == Kind::Cancel; }
bool carriesText(Kind k) { return k == Kind::Text || k == Kind::Compose || k == Kind::ReplaceText; }

// Maps small values of either sign to small numbers, so that they take few bytes: 0, -1, 1, -2
// become 0, 1, 2, 3.
uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

class Writer {
 public:
  // Seven bits a byte, lowest first, with the high bit set while more follow: 300 is written as AC
  // 02.
  void number(uint64_t v) {
    while (v >= 0x80) {
      out_.push_back(static_cast<char>((v & 0x7f) | 0x80));
      v >>= 7;
    }
    out_.push_back(static_cast<char>(v));
  }
  void text(std::string_view s) {
    number(s.size());
    out_.append(s);
  }
  // Floats by their bits, so a coordinate comes back exactly.
  void real(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    // Shifts put the low byte first whatever the machine's own byte order.
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
  }
  void raw(std::string_view s) { out_.append(s); }
  std::string& bytes() { return out_; }

 private:
  std::string out_;
};

[[noreturn]] void refuse(const std::string& why) { throw std::runtime_error(why); }

// A proof of a format this reader does not read: a later one, or an earlier one.
struct UnknownVersion : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct OldVersion : std::runtime_error {
  using std::runtime_error::runtime_error;
};


// A cursor over bytes it does not own, which must outlive it. Each method checks what is left
// before it advances, so at_ never passes the end and in_.size() - at_ cannot wrap.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  uint64_t number(const char* what) {
    uint64_t v = 0;
    // Ten bytes are enough for 64 bits, so the loop ends after shift 63; a number still marked as
    // continuing there is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= in_.size()) refuse(std::string("the proof ends inside ") + what);
      auto byte = static_cast<unsigned char>(in_[at_++]);
      v |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if (!(byte & 0x80)) return v;
    }
    refuse(std::string(what) + " is not a number");
  }
  uint64_t bounded(const char* what, uint64_t most) {
    uint64_t v = number(what);
    if (v > most) refuse(std::string(what) + " is " + std::to_string(v) + ", over " + std::to_string(most));
    return v;
  }
  // A list's count: one over the reading bound is a proof too large, not an unreadable one.
  uint64_t count(const char* what, uint64_t most) {
    uint64_t v = number(what);
    if (v > most) throw std::length_error(std::string(what) + " is " + std::to_string(v) + ", over " + std::to_string(most));
    return v;
  }
  std::string text(const char* what) {
    uint64_t n = number(what);
    // Compared with the bytes left rather than as at_ + n, which could wrap for a huge length.
    if (n > in_.size() - at_) refuse(std::string("the proof ends inside ") + what);
    std::string s(in_.substr(at_, n));
    at_ += n;
    return s;
  }
  float real(const char* what) {
    if (in_.size() - at_ < 4) refuse(std::string("the proof ends inside ") + what);
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(static_cast<unsigned char>(in_[at_++])) << (8 * i);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    // A touch point is a place on the screen: infinities and NaNs (never recorded) are refused,
    // since the game would turn them into cells and they compare unequal to themselves.
    if (!std::isfinite(f)) refuse(std::string(what) + " is not a finite number");
    return f;
  }
  std::string_view take(size_t n) {
    if (in_.size() - at_ < n) refuse("the proof is too short");
    auto s = in_.substr(at_, n);
    at_ += n;
    return s;
  }
  bool done() const { return at_ == in_.size(); }
  size_t left() const { return in_.size() - at_; }

 private:
  std::string_view in_;
  size_t at_ = 0;
};

std::string raw(const GameProof& p) {
  Writer w;
  w.raw(kMagic);
  w.number(kProofVersion);
  w.text(p.device);
  w.text(p.ticket);
  w.number(zigzag(p.finalScore));
  w.number(p.frames);
  w.number(p.settings.size());
  for (const auto& [key, value] : p.settings) {
    w.text(key);
    // The variant's index is the type tag parse switches on (0 int32, 1 bool, 2 text), so the
    // order of SettingValue's alternatives is part of the format.
    w.number(value.index());
    if (auto* i = std::get_if<int32_t>(&value)) w.number(zigzag(*i));
    if (auto* b = std::get_if<bool>(&value)) w.number(*b ? 1 : 0);
    if (auto* s = std::get_if<std::string>(&value)) w.text(*s);
  }
  w.number(p.clock.size());
  uint64_t frame = 0;
  int64_t seconds = 0;
  for (const ClockChange& c : p.clock) {
    // Frames go out as steps from the previous entry: 0, 60, 60 becomes 0, 60, 0. The list must be
    // in frame order, since a step back would wrap to a huge number that parse refuses.
    w.number(c.frame - frame);
    w.number(c.reading);
    // The first step is from 0 and so carries the whole clock value; later ones are just the
    // change, which may be negative.
    w.number(zigzag(c.seconds - seconds));
    frame = c.frame;
    seconds = c.seconds;
  }
  w.number(p.input.size());
  frame = 0;
  for (const GameProof::Input& in : p.input) {
    const auto& e = in.event;
    w.number(in.frame - frame);
    frame = in.frame;
    w.number(static_cast<uint64_t>(e.kind));
    if (carriesText(e.kind)) w.text(e.text);
    if (!isTouch(e.kind)) continue;
    w.number(zigzag(e.id));
    // A cancelled touch names its finger but has no place.
    if (e.kind == Kind::Cancel) continue;
    w.real(e.p.x);
    w.real(e.p.y);
  }
  return std::move(w.bytes());
}

GameProof parse(std::string_view bytes, const ProofBounds& b) {
  Reader r(bytes);
  if (r.take(kMagic.size()) != kMagic) refuse("not a game proof");
  // The version first: the fields after it are those of the version.
  if (uint64_t version = r.number("the format's version"); version != kProofVersion) {
    std::string what = "the proof's format is version " + std::to_string(version) + "; this reader reads version " +
                       std::to_string(kProofVersion);
    if (version > 0 && version < kProofVersion) throw OldVersion(what + " only");
    throw UnknownVersion(what);
  }
  GameProof p;
  p.device = r.text("the device id");
  if (!isDeviceId(p.device)) refuse("the device id is not 32 lowercase hex digits");
  p.ticket = r.text("the ticket");
  if (p.ticket.size() > b.maxTicketBytes)
    throw std::length_error("the ticket has " + std::to_string(p.ticket.size()) + " bytes, over " +
                            std::to_string(b.maxTicketBytes));
  int64_t score = unzigzag(r.number("the final score"));
  if (score < 0 || score > INT32_MAX) refuse("the final score is out of range");
  p.finalScore = static_cast<int32_t>(score);
  p.frames = r.number("the frame count");
  if (p.frames > b.maxFrames)
    throw std::length_error("the game lasts " + std::to_string(p.frames) + " frames, over " +
                            std::to_string(b.maxFrames));
  uint64_t settings = r.count("the settings count", b.maxSettings);
  for (uint64_t i = 0; i < settings; ++i) {
    std::string key = r.text("a settings key");
    switch (r.number("a setting's type")) {
      case 0: {
        int64_t v = unzigzag(r.number("a setting"));
        if (v < INT32_MIN || v > INT32_MAX) refuse("setting " + key + " is out of range");
        // A key that comes twice keeps its last value, so the map may end up smaller than the
        // count.
        p.settings[key] = static_cast<int32_t>(v);
        break;
      }
      case 1:
        p.settings[key] = r.bounded("a setting", 1) == 1;
        break;
      case 2:
        p.settings[key] = r.text("a setting");
        break;
      default:
        refuse("setting " + key + " has an unknown type");
    }
  }
  // Each list is made as long as its count at once, so that it holds no room to spare; no longer
  // than the bytes left can fill, though (3 a clock change, 2 an input event at least), so that
  // a count the bytes do not back takes no room.
  uint64_t changes = r.count("the clock change count", b.maxClockChanges);
  // With 30 bytes left, a claimed count of 100000 reserves room for 10 changes, and the loop
  // refuses the proof once the bytes run out.
  p.clock.reserve(std::min<uint64_t>(changes, r.left() / 3));
  uint64_t frame = 0;
  int64_t seconds = 0;
  for (uint64_t i = 0; i < changes; ++i) {
    // Bounding the step before adding it keeps the sum from wrapping past the check below. In a
    // game of 1000 frames, a step of 200 from frame 900 passes here and is refused there as 1100.
    frame += r.bounded("a clock change's frame", p.frames);
    if (frame > p.frames) refuse("a clock change comes after the game's end");
    uint32_t reading = static_cast<uint32_t>(r.bounded("a clock change's reading", UINT32_MAX));
    // A change past the range of a reading is refused rather than wrapped.
    if (__builtin_add_overflow(seconds, unzigzag(r.number("a clock reading")), &seconds))
      refuse("a clock reading is out of range");
    p.clock.push_back({frame, reading, seconds});
  }
  uint64_t inputs = r.count("the input count", b.maxInputs);
  p.input.reserve(std::min<uint64_t>(inputs, r.left() / 2));
  frame = 0;
  for (uint64_t i = 0; i < inputs; ++i) {
    frame += r.bounded("an input's frame", p.frames);
    if (frame > p.frames) refuse("an input comes after the game's end");
    // Bounded before it is used as a Kind, so no number above kLastKind gets into an event.
    auto kind = static_cast<Kind>(r.bounded("an input's kind", kLastKind));
    // Fields the kind does not carry stay zero or empty.
    GameProof::Input in{frame, {kind, 0, {}, {}}};
    if (carriesText(kind)) in.event.text = r.text("an input's text");
    if (isTouch(kind)) {
      int64_t id = unzigzag(r.number("a finger"));
      if (id < INT32_MIN || id > INT32_MAX) refuse("a finger is out of range");
      in.event.id = static_cast<int>(id);
      // The braces matter: they guarantee that x is read before y, which the arguments of an
      // ordinary call would not.
      if (kind != Kind::Cancel) in.event.p = {r.real("a touch's x"), r.real("a touch's y")};
    }
    p.input.push_back(std::move(in));
  }
  if (!r.done()) refuse("the proof has bytes after its end");
  return p;
}

}  // namespace

// Frames must not go backwards between calls, since next_ only moves forward. With changes {0, 0,
// 100} and {5, 1, 101}, the first reading in frame 5 gives 100 and the second 101. Before any
// change is due the first one's value is returned, and with no changes at all 0.
int64_t ClockChangeReader::read(uint64_t frame) {
  if (changes_.empty()) return 0;
  if (frame != frame_) {
    frame_ = frame;
    readings_ = 0;
  }
  // Changes of earlier frames are due whatever their reading, so a frame that was skipped or read
  // fewer times still leaves the clock up to date.
  auto due = [&](const ClockChange& c) { return c.frame < frame || (c.frame == frame && c.reading <= readings_); };
  while (next_ < changes_.size() && due(changes_[next_])) ++next_;
  ++readings_;
  return changes_[next_ == 0 ? 0 : next_ - 1].seconds;
}

// Keeps a reading only when its value differs from the last one kept. After 100, readings of 100
// and 101 in frame 5 add just {5, 1, 101}.
void ClockChangeWriter::note(uint64_t frame, int64_t seconds) {
  if (frame != frame_) {
    frame_ = frame;
    readings_ = 0;
  }
  if (out_.empty() || out_.back().seconds != seconds) out_.push_back({frame, readings_, seconds});
  // Counted even when nothing was written, because ClockChangeReader counts every reading. Those
  // ProofRecorder leaves out while paused never get here, so they do not shift the numbers.
  ++readings_;
}

// The first reading noted is always written, as the list is empty then, so the front entry holds
// it. There is none if the clock was never read.
std::optional<int64_t> GameProof::startClock() const {
  if (clock.empty()) return std::nullopt;
  return clock.front().seconds;
}

// Empty when compression fails or the build has no zlib, so a caller must treat an empty result as
// no proof.
std::string encodeProof(const GameProof& proof) { return deflateProofBytes(raw(proof)); }

bool isDeviceId(std::string_view id) {
  return id.size() == 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Hashes the fields encoded afresh, not the bytes received, so any change to what raw writes, the
// version number included, changes every game's key.
std::string proofGameKey(const GameProof& proof) { return sha256Hex(raw(proof)); }

std::optional<GameProof> decodeProof(std::string_view bytes, const ProofBounds& bounds, std::string& error,
                                     ProofRefusal* refusal) {
  // Sets the reason and the message on failure only; after a success both keep whatever the caller
  // had in them.
  auto refused = [&](ProofRefusal why, std::string what) {
    if (refusal) *refusal = why;
    error = std::move(what);
    return std::nullopt;
  };
  // Checked before inflating, so an oversized post costs no decompression.
  if (bytes.size() > bounds.maxCompressedBytes)
    return refused(ProofRefusal::OverBound, "the proof has " + std::to_string(bytes.size()) + " bytes, over " +
                                                std::to_string(bounds.maxCompressedBytes));
  std::string inflated, why;
  bool inflatesTooFar = false;
  if (!inflateProofBytes(bytes, bounds.maxBytes, inflated, why, inflatesTooFar))
    return refused(inflatesTooFar ? ProofRefusal::OverBound : ProofRefusal::Malformed, std::move(why));
  try {
    return parse(inflated, bounds);
  } catch (const std::length_error& e) {
    return refused(ProofRefusal::OverBound, e.what());
  } catch (const UnknownVersion& e) {
    return refused(ProofRefusal::UnknownVersion, e.what());
  } catch (const OldVersion& e) {
    return refused(ProofRefusal::OldVersion, e.what());
  } catch (const std::exception& e) {
    // Must stay last: std::exception is a base of the types caught above, and would report them
    // all as Malformed.
    return refused(ProofRefusal::Malformed, e.what());
  }
}

}  // namespace pobbly
