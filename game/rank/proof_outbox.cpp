/*
 * Turns the kept proofs into one text and back, and holds that text in the settings store. Each
 * ProofOutbox operation that touches the store reads the text afresh through current(), which
 * discards a damaged text and proofs that are too old, and writes it back only when something
 * changed. No list is cached between calls, so separate ProofOutbox objects over one store see
 * each other's changes.
 */
#include "game/rank/proof_outbox.h"

#include <algorithm>
#include <charconv>

#include "engine/core/base64.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "game/proof/game_proof.h"
#include "game/store/keys.h"

namespace pobbly {

namespace {

// The most posted bytes the rank server reads: a proof over it would be refused.
size_t maxProofBytes() { return ProofBounds{}.maxCompressedBytes; }

// Used both before storing and after reading: a proof stored over this bound would make
// readOutboxText reject the whole text, and the other proofs would be lost with it.
bool keepable(std::string_view bytes) { return !bytes.empty() && bytes.size() <= maxProofBytes(); }

}  // namespace

std::string writeOutboxText(const std::vector<KeptProof>& proofs) {
  if (proofs.empty()) return {};
  std::string out(kOutboxHeader);
  for (const KeptProof& p : proofs) {
    out += std::to_string(p.keptAt);
    out += ' ';
    out += base64Encode(p.bytes);
    out += '\n';
  }
  return out;
}

std::optional<std::vector<KeptProof>> readOutboxText(std::string_view text) {
  std::vector<KeptProof> proofs;
  if (text.empty()) return proofs;
  // The longest text five proofs make: anything longer is not read line by line.
  const size_t longest = kOutboxHeader.size() + kKeptProofs * (20 + 1 + (maxProofBytes() + 2) / 3 * 4 + 1);
  // The check for a last newline also guards the loop below: whatever remains there ends in a
  // newline, so find() cannot miss and end + 1 stays within the text.
  if (text.size() > longest || !text.starts_with(kOutboxHeader) || text.back() != '\n') return std::nullopt;
  text.remove_prefix(kOutboxHeader.size());
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const size_t space = line.find(' ');
    if (space == std::string_view::npos || proofs.size() == kKeptProofs) return std::nullopt;
    KeptProof p;
    const std::string_view when = line.substr(0, space);
    auto [at, ec] = std::from_chars(when.data(), when.data() + when.size(), p.keptAt);
    // The number must fill the whole field, so "12x" is damage; from_chars accepts a minus sign,
    // so that is refused separately.
    if (ec != std::errc() || at != when.data() + when.size() || when.empty() || when[0] == '-') return std::nullopt;
    // Base64 takes 4 characters for each 3 bytes begun: a bound of 10 bytes would allow (10 + 2) /
    // 3 * 4 = 16 characters.
    const std::string_view encoded = line.substr(space + 1);
    // Checked before decoding, so a huge line costs no copy of it.
    if (encoded.size() > (maxProofBytes() + 2) / 3 * 4) return std::nullopt;
    std::optional<std::string> bytes = base64Decode(encoded);
    if (!bytes || !keepable(*bytes)) return std::nullopt;
    p.bytes = std::move(*bytes);
    proofs.push_back(std::move(p));
  }
  return proofs;
}

std::vector<KeptProof> ProofOutbox::current(int64_t now, bool& changed) {
  std::optional<std::vector<KeptProof>> read = readOutboxText(store_.getString(keys::kProofOutbox, ""));
  if (!read) {
    log_.write("proof outbox: damaged; its proofs are dropped");
    changed = true;
    return {};
  }
  const size_t before = read->size();
  // A proof exactly kKeptSeconds old stays and goes one second later. If the clock was set back,
  // the age is negative and the proof stays.
  std::erase_if(*read, [now](const KeptProof& p) { return now - p.keptAt > kKeptSeconds; });
  if (read->size() != before) {
    log_.write("proof outbox: " + std::to_string(before - read->size()) + " proof(s) too old to post, dropped");
    changed = true;
  }
  return std::move(*read);
}

std::vector<KeptProof> ProofOutbox::proofs(int64_t now) {
  bool changed = false;
  std::vector<KeptProof> kept = current(now, changed);
  if (changed) store(kept);
  return kept;
}

bool ProofOutbox::keep(std::string bytes, int64_t now) {
  if (!keepable(bytes)) return false;
  bool changed = false;
  std::vector<KeptProof> kept = current(now, changed);
  // A proof already kept retains its first keptAt, so keeping it again does not extend its life.
  if (std::none_of(kept.begin(), kept.end(), [&](const KeptProof& p) { return p.bytes == bytes; })) {
    kept.push_back({now, std::move(bytes)});
    // The newest are at the back: with six proofs, end() - 5 is the second one, so only the oldest
    // is erased.
    if (kept.size() > kKeptProofs) kept.erase(kept.begin(), kept.end() - kKeptProofs);
    changed = true;
  }
  if (changed) store(kept);
  return true;
}

void ProofOutbox::drop(std::string_view bytes, int64_t now) {
  bool changed = false;
  std::vector<KeptProof> kept = current(now, changed);
  if (std::erase_if(kept, [&](const KeptProof& p) { return p.bytes == bytes; }) > 0) changed = true;
  if (changed) store(kept);
}

void ProofOutbox::store(const std::vector<KeptProof>& proofs) {
  store_.setString(keys::kProofOutbox, writeOutboxText(proofs));
  store_.flush();
}

}  // namespace pobbly
