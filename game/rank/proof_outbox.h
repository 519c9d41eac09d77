// The proofs of finished games that the rank server has not yet answered with a verdict, kept
// in the settings store under "ProofOutbox" so that a proof posted while the server could not
// be reached is posted again on a later start or after a later game.
//
// The stored text is a header line "pobbly-outbox 1" (the outbox's own format version), then
// one line per proof, oldest first: the clock's reading when it was kept (Unix seconds), a
// space, and the proof's posted bytes in base64; every line ends with "\n". The empty text is
// an empty outbox. A proof is kept unsigned: each post signs it afresh with its own time stamp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pobbly {

class Log;
class SettingsStore;

struct KeptProof {
  int64_t keptAt = 0;  // the clock's reading when the game ended, in Unix seconds
  std::string bytes;   // the proof as it is posted (compressed)
  bool operator==(const KeptProof&) const = default;
};

inline constexpr size_t kKeptProofs = 5;                   // the newest; an older one goes first
inline constexpr int64_t kKeptSeconds = 7 * 24 * 60 * 60;  // the rank server takes none older
inline constexpr int kOutboxVersion = 1;
inline constexpr std::string_view kOutboxHeader = "pobbly-outbox 1\n";

std::string writeOutboxText(const std::vector<KeptProof>& proofs);
// The proofs of a stored text, or nothing when it is damaged: another header or version, a
// line that does not read, base64 that is not canonical, a proof of no bytes or over the
// server's bound of posted bytes, more than kKeptProofs proofs, or a missing last newline.
std::optional<std::vector<KeptProof>> readOutboxText(std::string_view text);

// The outbox in a settings store. Every change is written with one flush.
class ProofOutbox {
 public:
  ProofOutbox(SettingsStore& store, Log& log) : store_(store), log_(log) {}

  // The proofs kept, oldest first, without those kept more than kKeptSeconds before `now`.
  // A damaged outbox is dropped (and said in the log), and one that held proofs too old is
  // written back without them, each with one flush.
  std::vector<KeptProof> proofs(int64_t now);
  // Keeps a proof, unless the same bytes are kept already, dropping the oldest beyond
  // kKeptProofs. False (nothing kept) for a proof of no bytes or over the server's bound.
  bool keep(std::string bytes, int64_t now);
  // Forgets a proof; nothing when it is not kept.
  void drop(std::string_view bytes, int64_t now);

 private:
  // What the store holds, less the proofs too old; `changed` when that differs from the text.
  std::vector<KeptProof> current(int64_t now, bool& changed);
  void store(const std::vector<KeptProof>& proofs);

  SettingsStore& store_;
  Log& log_;
};

}  // namespace pobbly
