// Game proofs: what a bot's game records, that it reads back exactly and within its bounds, and
// that playing it again through the game's own scene ends where and with the score it says, and
// nowhere else once anything in it is changed.
#include "game/proof/game_proof.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "game/proof/proof_check.h"
#include "game/proof/proof_deflate.h"
#include "game/store/keys.h"
#include "tests/support/bot_games.h"

namespace pobbly {
namespace {

using Kind = Director::InputEvent::Kind;

const std::string kAssets = POBBLY_DEFAULT_ASSETS;

// One bot game, played once for the whole suite.
const test::PlayedGame& botGame() {
  static const test::PlayedGame game = [] {
    test::BotRun bot;
    bot.seed = 11;
    test::BotRunResult run = test::playBotGames(bot);
    EXPECT_EQ(run.games.size(), 1u) << run.error;
    return run.games.empty() ? test::PlayedGame{} : run.games.front();
  }();
  return game;
}

TEST(GameProof, ABotGameRecordsItsEndScoreAndInputAndReadsBackExactly) {
  const test::PlayedGame& g = botGame();
  const GameProof& p = g.proof;
  EXPECT_EQ(p.finalScore, g.game.score);
  EXPECT_NEAR(static_cast<double>(p.frames) / 60.0, g.game.gameSeconds, 1.0);
  ASSERT_TRUE(p.startClock());
  EXPECT_GT(p.input.size(), 10u);
  EXPECT_EQ(p.settings.count(keys::kEnter), 1u);

  std::string bytes = encodeProof(p);
  // A game of a few minutes stays within a few kilobytes.
  EXPECT_LT(bytes.size(), 8u * 1024) << g.game.gameSeconds << " s of play";
  std::string error;
  std::optional<GameProof> back = decodeProof(bytes, {}, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, p);
}

TEST(GameProof, PlayedAgainItEndsAtItsLastFrameWithItsScore) {
  const GameProof& p = botGame().proof;
  ProofReplay r = replayProof(p, kAssets);
  EXPECT_EQ(outcomeWord(r.outcome), "verified");
  EXPECT_EQ(r.endFrame, p.frames);
  EXPECT_EQ(r.finalScore, p.finalScore);
}

// The first touch-down on the board and its lift.
std::pair<size_t, size_t> firstBoardTap(const GameProof& p) {
  for (size_t i = 0; i < p.input.size(); ++i) {
    const auto& e = p.input[i].event;
    if (e.kind != Kind::Down || e.p.y > 700 || e.p.y < 100) continue;
    for (size_t j = i + 1; j < p.input.size(); ++j)
      if (p.input[j].event.kind == Kind::Up && p.input[j].event.id == e.id) return {i, j};
  }
  return {SIZE_MAX, SIZE_MAX};
}

TEST(GameProof, AChangedProofDoesNotEndWhereItClaims) {
  const GameProof& original = botGame().proof;
  struct Case {
    const char* what;
    std::function<void(GameProof&)> change;
    std::vector<ProofOutcome> expected;
  };
  const std::vector<ProofOutcome> diverged = {ProofOutcome::NoEnd, ProofOutcome::WrongEnd, ProofOutcome::WrongScore};
  const Case cases[] = {
      {"score raised by 100", [](GameProof& p) { p.finalScore += 100; }, {ProofOutcome::WrongScore}},
      {"end one frame later", [](GameProof& p) { p.frames += 1; }, {ProofOutcome::WrongEnd}},
      {"end one frame sooner", [](GameProof& p) { p.frames -= 1; }, {ProofOutcome::NoEnd}},
      {"first tap moved up the screen, off the stack",
       [](GameProof& p) {
         auto [down, up] = firstBoardTap(p);
         ASSERT_NE(down, SIZE_MAX);
         p.input[down].event.p.y += 400;
         p.input[up].event.p.y += 400;
       },
       diverged},
      {"a continued game",
       [](GameProof& p) { p.settings[keys::kEnter] = keys::kEnterContinue; },
       {ProofOutcome::Continued}},
  };
  for (const Case& c : cases) {
    GameProof p = original;
    c.change(p);
    ProofReplay r = replayProof(p, kAssets);
    EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), r.outcome), c.expected.end())
        << c.what << ": " << outcomeWord(r.outcome);
  }
}

TEST(GameProof, AReplayPastItsTimeBoundStops) {
  ProofReplay r = replayProof(botGame().proof, kAssets, std::chrono::seconds(0));
  EXPECT_EQ(r.outcome, ProofOutcome::OverTime);
}

std::string compressed(const std::string& raw) {
  // zlib framing as encodeProof's, over bytes of our choosing.
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
  out.resize(size);
  return out;
}

TEST(GameProof, ReadingRefusesWhatIsDamagedOrOverABound) {
  const std::string good = encodeProof(botGame().proof);
  GameProof endless = botGame().proof;
  endless.frames = 10ull * 3600 * 60;  // ten hours
  GameProof notANumber = botGame().proof;
  for (auto& in : notANumber.input) in.event.p.x = std::numeric_limits<float>::quiet_NaN();
  std::string noise(10 * 1024 * 1024, '\0');
  std::mt19937 rng(5);
  for (char& c : noise) c = static_cast<char>(rng());
  // The inflated form of a good proof, with its version changed.
  std::string inflated, why;
  bool tooFar = false;
  ASSERT_TRUE(inflateProofBytes(good, 1 << 20, inflated, why, tooFar)) << why;
  ASSERT_EQ(inflated.substr(0, 4), std::string("PBP") + static_cast<char>(kProofVersion));
  auto withVersion = [&](std::string version) { return compressed("PBP" + version + inflated.substr(4)); };
  // The fuzz target's finding: a clock change that takes the reading past the range of int64.
  std::ifstream overflowFile(std::string(POBBLY_SOURCE_DIR) + "/tests/fuzz/corpus_proof/clock-overflow",
                             std::ios::binary);
  std::stringstream overflow;
  overflow << overflowFile.rdbuf();
  ASSERT_FALSE(overflow.str().empty());
  using R = ProofRefusal;
  struct Case {
    const char* what;
    std::string bytes;
    ProofRefusal refusal;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2), R::Malformed},
      {"cut by one byte", good.substr(0, good.size() - 1), R::Malformed},
      {"bytes after its end", good + "x", R::Malformed},
      {"not zlib", "PBP1 plain text", R::Malformed},
      {"empty", "", R::Malformed},
      {"10 MB", noise, R::OverBound},
      {"inflating past its bound", compressed(std::string(2 * 1024 * 1024, 'a')), R::OverBound},
      {"a game that never ends", encodeProof(endless), R::OverBound},
      {"another format", compressed("XXXX and more"), R::Malformed},
      {"a touch at a place that is not a number", encodeProof(notANumber), R::Malformed},
      {"the next version", withVersion({static_cast<char>(kProofVersion + 1)}), R::UnknownVersion},
      {"version 0", withVersion({'\0'}), R::UnknownVersion},
      {"a version of two bytes", withVersion("\x81\x01"), R::UnknownVersion},
      {"the version cut short", compressed("PBP\x81"), R::Malformed},
      {"a clock reading past the range of one", compressed(overflow.str()), R::Malformed},
  };
  for (const Case& c : cases) {
    std::string error;
    ProofRefusal refusal = c.refusal == R::Malformed ? R::OverBound : R::Malformed;
    EXPECT_FALSE(decodeProof(c.bytes, {}, error, &refusal)) << c.what;
    EXPECT_EQ(refusal, c.refusal) << c.what << ": " << error;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::string error;
  decodeProof(withVersion({static_cast<char>(kProofVersion + 1)}), {}, error);
  EXPECT_EQ(error, "the proof's format is version " + std::to_string(kProofVersion + 1) +
                       "; this reader reads version " + std::to_string(kProofVersion));
}

// The inflate buffer grows in steps up to the bound and one byte more: data that ends exactly
// where the buffer is full (at the first size, at a doubling, at the bound) reads whole, one
// byte past the bound is too far, and a cut or a byte after the end is refused at every size.
TEST(GameProof, InflatingReadsUpToTheBoundExactlyAndNoFurther) {
  const size_t bound = 1 << 20;
  // Compressible but not constant, so a few bytes inflate to many and a misplaced byte shows.
  auto raw = [](size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
    return s;
  };
  for (size_t n : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{65536}, bound - 1, bound,
                   bound + 1, 2 * bound}) {
    const std::string in = raw(n), bytes = compressed(in);
    std::string out, error;
    bool tooFar = true;
    const bool whole = inflateProofBytes(bytes, bound, out, error, tooFar);
    if (n <= bound) {
      EXPECT_TRUE(whole) << n << ": " << error;
      EXPECT_FALSE(tooFar) << n;
      EXPECT_TRUE(out == in) << n << ": " << out.size() << " bytes came out";
    } else {
      EXPECT_FALSE(whole) << n;
      EXPECT_TRUE(tooFar) << n << ": " << error;
    }
    // The same data without its last byte (the end of its check value), and with one byte more.
    for (const std::string& damaged : {bytes.substr(0, bytes.size() - 1), bytes + "x"}) {
      tooFar = n > bound ? false : true;
      EXPECT_FALSE(inflateProofBytes(damaged, bound, out, error, tooFar)) << n;
      EXPECT_EQ(tooFar, n > bound) << n << ": " << error;
    }
  }
}

// A proof the release build recorded plays to the same end in this build, whatever its compiler
// flags. A change to the game's rules or the bot's play changes the game the proof holds: then
// record it again with scripts/record-proof.
TEST(GameProof, AProofRecordedByTheReleaseBuildPlaysToItsEndHere) {
  const std::string file = std::string(POBBLY_SOURCE_DIR) + "/tests/proofs/bot-seed-7.proof";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string error;
  std::optional<GameProof> p = decodeProof(bytes.str(), {}, error);
  ASSERT_TRUE(p) << error;
  EXPECT_GT(p->finalScore, 0);
  ProofReplay r = replayProof(*p, kAssets);
  EXPECT_EQ(outcomeWord(r.outcome), "verified") << "if the game's rules changed on purpose, run scripts/record-proof";
  EXPECT_EQ(r.finalScore, p->finalScore);
  EXPECT_EQ(r.endFrame, p->frames);
}

}  // namespace
}  // namespace pobbly
