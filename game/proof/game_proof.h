// The proof of one game: everything the game scene reads from outside between its start and
// its game over (the settings store as it stood, the wall clock's readings and the input
// events by frame), with the final score it claims. Played again through the game's own code,
// it ends the same way on any machine, which is how the rank server checks a score.
//
// Frames count from the scene's creation (frame 0: the step that made it). A clock change
// keeps the value of the reading-th reading within its frame and the later ones, as replays
// keep theirs. On the wire the proof is a small binary form compressed with zlib: "PBP", the
// format's version (a variable-length number, kProofVersion for what encodeProof writes), then
// the fields of that version: the device that played it, the rank server's ticket for its start
// (empty when it started without one), the final score, the frame of the game
// over, the settings, the clock changes and the input events, each list after its count. A
// reader refuses a version it does not read before it reads anything else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/director.h"
#include "engine/services/settings_store.h"

namespace pobbly {

struct ClockChange {
  uint64_t frame;
  uint32_t reading;  // readings taken earlier in the same frame
  int64_t seconds;
  bool operator==(const ClockChange&) const = default;
};

// Reads a list of clock changes back, reading by reading: the value of the last change due.
class ClockChangeReader {
 public:
  explicit ClockChangeReader(std::vector<ClockChange> changes) : changes_(std::move(changes)) {}
  int64_t read(uint64_t frame);

 private:
  std::vector<ClockChange> changes_;
  size_t next_ = 0;  // the first change not yet in effect
  uint64_t frame_ = UINT64_MAX;
  uint32_t readings_ = 0;
};

// Writes down the readings of a clock as changes of value.
class ClockChangeWriter {
 public:
  explicit ClockChangeWriter(std::vector<ClockChange>& out) : out_(out) {}
  void note(uint64_t frame, int64_t seconds);

 private:
  std::vector<ClockChange>& out_;
  uint64_t frame_ = UINT64_MAX;
  uint32_t readings_ = 0;
};

struct GameProof {
  struct Input {
    uint64_t frame;
    Director::InputEvent event;
    bool operator==(const Input& o) const {
      return frame == o.frame && event.kind == o.event.kind && event.id == o.event.id && event.p.x == o.event.p.x &&
             event.p.y == o.event.p.y && event.text == o.event.text;
    }
  };
  std::string device;              // the device id of the game that played it, 32 lowercase hex
  // The rank server's ticket for this game's start (its text as the server gave it), or empty:
  // a game started offline, or whose ticket came after its end.
  std::string ticket;
  SettingsStore::Values settings;  // the keys of the start table, as the store held them when the scene was made
  std::vector<ClockChange> clock;
  std::vector<Input> input;
  uint64_t frames = 0;     // the frame of the game over
  int32_t finalScore = 0;  // the final score the game showed

  // The first clock reading: when the game started by the device's clock.
  std::optional<int64_t> startClock() const;
  bool operator==(const GameProof&) const = default;
};

// The version of the proof's format that encodeProof writes and decodeProof reads. Version 1
// carried no device and the whole settings store; it is refused as OldVersion.
inline constexpr uint64_t kProofVersion = 2;

// What a proof may hold; a proof over any bound is refused as it is read.
struct ProofBounds {
  size_t maxCompressedBytes = 64 * 1024;
  size_t maxBytes = 1024 * 1024;         // once inflated
  uint64_t maxFrames = 60ull * 60 * 60;  // an hour of play
  size_t maxInputs = 200000;
  size_t maxClockChanges = 100000;
  size_t maxSettings = 256;
  size_t maxTicketBytes = 256;
};

// The compressed bytes that go to the rank server.
std::string encodeProof(const GameProof& proof);
// Why a proof was refused as it was read.
enum class ProofRefusal {
  Malformed,       // it does not read as a proof
  OverBound,       // over a size, length or count bound
  UnknownVersion,  // a version of the format newer than kProofVersion (or 0)
  OldVersion,      // an earlier version of the format, no longer read
};

// Reads compressed bytes back, every field checked against the bounds; on failure `error` says
// what was wrong and *refusal which kind of refusal it is.
std::optional<GameProof> decodeProof(std::string_view bytes, const ProofBounds& bounds, std::string& error,
                                     ProofRefusal* refusal = nullptr);

// A device id as installations make them and proofs carry them: 32 lowercase hex digits.
bool isDeviceId(std::string_view id);

// What names the game a proof holds, whatever bytes it was posted as: the lowercase hex
// SHA-256 of its uncompressed form. The same game compressed otherwise has the same key.
std::string proofGameKey(const GameProof& proof);

// The proof's signature covers the lowercase hex SHA-256 of its bytes: sha256Hex
// (engine/core/sha256.h).

}  // namespace pobbly
