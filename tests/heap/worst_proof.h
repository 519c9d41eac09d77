// Proofs as heavy as the reading bounds let through, for measuring what checking one holds.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "game/proof/game_proof.h"
#include "game/proof/proof_deflate.h"

namespace pobbly::test {

// The size of a proof's inflated form.
inline size_t inflatedSize(const GameProof& p) {
  std::string inflated, error;
  bool tooFar = false;
  return inflateProofBytes(encodeProof(p), 64u << 20, inflated, error, tooFar) ? inflated.size() : 0;
}

// The proof the release build recorded (tests/proofs/bot-seed-7.proof), read back.
inline GameProof recordedProof(std::string& error) {
  std::ifstream in(std::string(POBBLY_SOURCE_DIR) + "/tests/proofs/bot-seed-7.proof", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return decodeProof(bytes.str(), {}, error).value_or(GameProof{});
}

// The heaviest proof the bounds allow, made from a real game's proof: that game's own play
// (pops, props and their effects) for two thirds of it, then the back key, whose quit prompt
// holds the game until the proof's last frame at maxFrames; its clock, then a clock change every
// other frame, as many as allowed; and the rest of maxInputs as touch cancels, all of them in the last frame
// so that they wait in the director's queue together; what is left of the inflated bound goes
// to one long text event, or to settings of long strings, as many as allowed (which the start
// table refuses before any play: only their reading is measured).
enum class Filler { Text, Settings };
inline GameProof heaviestProof(const GameProof& game, const ProofBounds& b = {}, Filler filler = Filler::Text) {
  using Kind = Director::InputEvent::Kind;
  GameProof p;
  p.device = game.device;
  p.settings = game.settings;
  p.frames = b.maxFrames;
  p.finalScore = game.finalScore;
  const uint64_t held = game.frames * 2 / 3;
  for (const auto& in : game.input)
    if (in.frame < held) p.input.push_back(in);
  // Once a frame for two seconds, as the key opens the prompt only while play is open to it
  // (and does nothing more once it is open).
  for (uint64_t f = held; f < held + 120; ++f) p.input.push_back({f, {Kind::Back, 0, {}, {}}});
  // The game's own clock while it plays, then a new second every other frame.
  for (const ClockChange& c : game.clock)
    if (c.frame < held) p.clock.push_back(c);
  int64_t seconds = p.clock.empty() ? 0 : p.clock.back().seconds;
  for (uint64_t f = held + 120; p.clock.size() < b.maxClockChanges && f <= p.frames; f += 2)
    p.clock.push_back({f, 0, ++seconds});
  while (p.input.size() + 1 < b.maxInputs) p.input.push_back({p.frames, {Kind::Cancel, 0, {}, {}}});
  // Each byte of text is one byte of the inflated form, beside the event's frame, kind and the
  // text's length (5 bytes at most), or a setting's key, type and length (16 at most).
  const size_t raw = inflatedSize(p);
  if (filler == Filler::Text) {
    if (raw + 8 < b.maxBytes)
      p.input.push_back({p.frames, {Kind::Text, 0, {}, std::string(b.maxBytes - raw - 8, 'a')}});
  } else {
    p.input.push_back({p.frames, {Kind::Cancel, 0, {}, {}}});
    const size_t settings = b.maxSettings - p.settings.size();
    const size_t each = (b.maxBytes - raw - 8) / settings - 16;
    for (size_t i = 0; i < settings; ++i) p.settings["filler" + std::to_string(i)] = std::string(each, 'a');
  }
  return p;
}

}  // namespace pobbly::test
