// Game proofs: what a bot's game records, that it reads back exactly and within its bounds, and
// that playing it again through the game's own scene ends where and with the score it says, and
// nowhere else once anything in it is changed; that it starts only from a state the start table
// allows; and that its verdict is the same on a machine whose every core is busy.
#include "game/proof/game_proof.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "game/play/proof_check.h"
#include "game/proof/proof_deflate.h"
#include "game/guide/guide_steps.h"
#include "game/proof/start_state.h"
#include "game/store/keys.h"
#include "tests/support/cpu_hog.h"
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
  EXPECT_TRUE(isDeviceId(p.device)) << p.device;
  // Only the start table's keys: the bot's name and the rest of the store stay at home.
  EXPECT_EQ(p.settings.count(keys::kName), 0u);
  EXPECT_EQ(p.settings, recordedSettings(p.settings));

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
  EXPECT_EQ(outcomeWord(r), "verified") << r.detail;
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
    std::vector<std::string> expected;  // the verdict's word, one of these
  };
  const std::vector<std::string> diverged = {"no_end", "wrong_end", "wrong_score"};
  const Case cases[] = {
      {"score raised by 100", [](GameProof& p) { p.finalScore += 100; }, {"wrong_score"}},
      {"end one frame later", [](GameProof& p) { p.frames += 1; }, {"wrong_end"}},
      {"end one frame sooner", [](GameProof& p) { p.frames -= 1; }, {"no_end"}},
      {"first tap moved up the screen, off the stack",
       [](GameProof& p) {
         auto [down, up] = firstBoardTap(p);
         ASSERT_NE(down, SIZE_MAX);
         p.input[down].event.p.y += 400;
         p.input[up].event.p.y += 400;
       },
       diverged},
      {"a continued game", [](GameProof& p) { p.settings[keys::kEnter] = keys::kEnterContinue; }, {"continued"}},
  };
  for (const Case& c : cases) {
    GameProof p = original;
    c.change(p);
    ProofReplay r = replayProof(p, kAssets);
    EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), outcomeWord(r)), c.expected.end())
        << c.what << ": " << outcomeWord(r);
  }
}

// The start table, row by row: what a real installation holds going into a new game is taken
// (within the range a player reaches), anything else is refused before any play, each for the
// reason of its row; the replay's own start is the new game's.
TEST(GameProof, AProofStartsOnlyFromAStateTheStartTableAllows) {
  const GameProof& original = botGame().proof;
  using V = SettingsStore::Values;
  struct Case {
    const char* what;
    V changes;
    std::string word;  // "" for a start the table allows
  };
  const Case cases[] = {
      {"a score in progress (the forged Dangqian)", {{keys::kDangqian, 99842500}}, "start_score"},
      {"a score in progress of 2^31-1", {{keys::kDangqian, INT32_MAX}}, "start_score"},
      {"a score in progress of -1", {{keys::kDangqian, -1}}, "start_score"},
      {"the guide's first game, whose rows never rise", {{keys::kJiaocheng, 5}}, "start_guide"},
      {"the guide not begun", {{keys::kJiaocheng, 0}}, "start_guide"},
      {"a guide step past complete", {{keys::kJiaocheng, 21}}, "start_guide"},
      {"a continued game", {{keys::kEnter, keys::kEnterContinue}}, "continued"},
      {"no game at all", {{keys::kEnter, 0}}, "continued"},
      {"bombs at 2^31-1", {{keys::kBombCount, INT32_MAX}}, "setting_out_of_range"},
      {"air strikes at 2^31-1", {{keys::kAirCount, INT32_MAX}}, "setting_out_of_range"},
      {"ice at -1", {{keys::kFreezeCount, -1}}, "setting_out_of_range"},
      {"coins at 2^31-1", {{keys::kJinb, INT32_MAX}}, "setting_out_of_range"},
      {"a bonus status no chest grants", {{keys::kZhuangtai, 6}}, "setting_out_of_range"},
      {"coins as a text", {{keys::kJinb, std::string("500")}}, "setting_out_of_range"},
      {"a score in progress as a flag", {{keys::kDangqian, true}}, "setting_out_of_range"},
      {"the allowance of prop uses", {{keys::kDaojv, 99}}, "unknown_setting"},
      {"a saved board", {{keys::kArchive, std::string("{}")}}, "unknown_setting"},
      {"the outbox of proofs", {{"ProofOutbox", std::string("[]")}}, "unknown_setting"},
      {"a key of no game", {{"cheat", 1}}, "unknown_setting"},
      {"the double-coins status, coins and props a player can hold",
       {{keys::kZhuangtai, 5}, {keys::kJinb, 25000}, {keys::kBombCount, 40}, {keys::kAirCount, 0}},
       ""},
      {"the guide's complete steps", {{keys::kJiaocheng, guide::kCompleteFrom}}, ""},
  };
  for (const Case& c : cases) {
    V claimed = original.settings;
    for (const auto& [key, value] : c.changes) claimed[key] = value;
    StartCheck check = checkStart(claimed);
    EXPECT_EQ(check.refusal == StartRefusal::None ? "" : std::string(startRefusalWord(check.refusal)), c.word)
        << c.what << ": " << check.detail;
    if (check.refusal != StartRefusal::None) {
      EXPECT_FALSE(check.detail.empty()) << c.what;
      continue;
    }
    // Allowed: the new game's own start, with what was taken.
    V start = startSettings(claimed);
    EXPECT_EQ(start.at(keys::kDangqian), SettingValue(0)) << c.what;
    EXPECT_EQ(start.at(keys::kJiaocheng), SettingValue(guide::kComplete)) << c.what;
    EXPECT_EQ(start.at(keys::kEnter), SettingValue(keys::kEnterNewGame)) << c.what;
    for (const auto& [key, value] : c.changes)
      if (key != keys::kJiaocheng) EXPECT_EQ(start.at(key), value) << c.what << ": " << key;
  }
  // A forged proof is refused by the replay itself, before a frame is played.
  GameProof forged = original;
  forged.settings[keys::kDangqian] = 99842500;
  forged.finalScore += 99842500;
  ProofReplay r = replayProof(forged, kAssets);
  EXPECT_EQ(outcomeWord(r), "start_score");
  EXPECT_EQ(r.endFrame, 0u);
}

// What the recorder keeps of a real store: the table's keys, never the name, the saved board,
// or the outbox of proofs waiting to go; a store full of them still gives a proof that verifies.
TEST(GameProof, TheRecorderKeepsOnlyTheStartTablesKeys) {
  SettingsStore::Values store = {{keys::kName, std::string("Ann")},  {keys::kIsTian, 1},
                                 {keys::kMaxNum, 123400},             {keys::kArchive, std::string("{\"x\":1}")},
                                 {keys::kCunDang, 1},                 {keys::kDaojv, 3},
                                 {keys::kSoundisOpen, false},         {"ProofOutbox", std::string(4000, 'p')},
                                 {keys::kEnter, keys::kEnterNewGame}, {keys::kDangqian, 0},
                                 {keys::kJiaocheng, guide::kComplete}, {keys::kJinb, 820},
                                 {keys::kZhuangtai, 3},               {keys::kBombCount, 11}};
  const SettingsStore::Values kept = recordedSettings(store);
  const SettingsStore::Values expected = {{keys::kIsTian, 1}, {keys::kEnter, keys::kEnterNewGame}, {keys::kDangqian, 0},
                                          {keys::kJiaocheng, guide::kComplete}, {keys::kJinb, 820},
                                          {keys::kZhuangtai, 3},               {keys::kBombCount, 11}};
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(checkStart(kept).refusal, StartRefusal::None) << checkStart(kept).detail;
}

// A game played on an installation whose store holds a full outbox of proofs waiting to be sent
// (and a name, and a saved board): none of it goes into the proof, which verifies.
TEST(GameProof, AGameWithAFullOutboxRecordsNoneOfItAndVerifies) {
  test::BotRun bot;
  bot.seed = 4;
  bot.texts = {{"ProofOutbox", std::string(60 * 1024, 'o')}, {keys::kArchive, "{\"board\":[]}"}};
  test::BotRunResult run = test::playBotGames(bot);
  ASSERT_EQ(run.games.size(), 1u) << run.error;
  const GameProof& p = run.games.front().proof;
  EXPECT_EQ(p.settings.count("ProofOutbox"), 0u);
  EXPECT_EQ(p.settings.count(keys::kArchive), 0u);
  std::string error;
  std::optional<GameProof> back = decodeProof(encodeProof(p), {}, error);
  ASSERT_TRUE(back) << error;
  ProofReplay r = replayProof(*back, kAssets);
  EXPECT_EQ(outcomeWord(r), "verified") << r.detail;
}

// No verdict depends on the machine's clock or load: with a busy loop on every core beside it,
// a replay gives what it gives on an idle machine, for honest and changed proofs alike.
TEST(GameProof, VerdictsAreTheSameWithEveryCoreBusy) {
  const GameProof& honest = botGame().proof;
  GameProof raised = honest;
  raised.finalScore += 100;
  GameProof cut = honest;
  cut.frames -= 1;
  const GameProof* proofs[] = {&honest, &raised, &cut};
  std::vector<std::string> idle;
  for (const GameProof* p : proofs) idle.push_back(std::string(outcomeWord(replayProof(*p, kAssets))));
  EXPECT_EQ(idle, (std::vector<std::string>{"verified", "wrong_score", "no_end"}));

  test::CpuHog hog;
  std::vector<std::string> busy;
  for (const GameProof* p : proofs) busy.push_back(std::string(outcomeWord(replayProof(*p, kAssets))));
  EXPECT_GT(hog.spins(), 0u) << "the hog ran";
  EXPECT_EQ(busy, idle);
}

std::string compressed(const std::string& raw, int level = 9) {
  // zlib framing as encodeProof's, over bytes of our choosing.
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
            level);
  out.resize(size);
  return out;
}

TEST(GameProof, ReadingRefusesWhatIsDamagedOrOverABound) {
  const std::string good = encodeProof(botGame().proof);
  GameProof endless = botGame().proof;
  endless.frames = 10ull * 3600 * 60;  // ten hours
  GameProof notANumber = botGame().proof;
  for (auto& in : notANumber.input) in.event.p.x = std::numeric_limits<float>::quiet_NaN();
  GameProof longTicket = botGame().proof;
  longTicket.ticket = std::string(ProofBounds{}.maxTicketBytes + 1, 't');
  std::string noise(10 * 1024 * 1024, '\0');
  std::mt19937 rng(5);
  for (char& c : noise) c = static_cast<char>(rng());
  // The inflated form of a good proof, with its version changed.
  std::string inflated, why;
  bool tooFar = false;
  ASSERT_TRUE(inflateProofBytes(good, 1 << 20, inflated, why, tooFar)) << why;
  ASSERT_EQ(inflated.substr(0, 4), std::string("PBP") + static_cast<char>(kProofVersion));
  auto withVersion = [&](std::string version) { return compressed("PBP" + version + inflated.substr(4)); };
  // The same with another device id in place of the game's (a length byte and 32 digits).
  ASSERT_EQ(inflated.substr(4, 33), std::string(1, '\x20') + botGame().proof.device);
  auto withDevice = [&](const std::string& id) {
    return compressed(inflated.substr(0, 4) + static_cast<char>(id.size()) + id + inflated.substr(37));
  };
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
      {"a ticket over its bound", encodeProof(longTicket), R::OverBound},
      {"another format", compressed("XXXX and more"), R::Malformed},
      {"a touch at a place that is not a number", encodeProof(notANumber), R::Malformed},
      {"the next version", withVersion({static_cast<char>(kProofVersion + 1)}), R::UnknownVersion},
      {"version 1, which carried no device", withVersion({'\1'}), R::OldVersion},
      {"a device id of capitals", withDevice(std::string(32, 'A')), R::Malformed},
      {"a device id of 31 digits", withDevice(std::string(31, 'a')), R::Malformed},
      {"no device id", withDevice(""), R::Malformed},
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
  // A ticket at its bound reads back as it was written.
  longTicket.ticket.pop_back();
  std::string ticketError;
  EXPECT_EQ(decodeProof(encodeProof(longTicket), {}, ticketError), longTicket) << ticketError;
  std::string error;
  decodeProof(withVersion({static_cast<char>(kProofVersion + 1)}), {}, error);
  EXPECT_EQ(error, "the proof's format is version " + std::to_string(kProofVersion + 1) +
                       "; this reader reads version " + std::to_string(kProofVersion));
}

// A game's key is the game's, not its bytes': the same proof compressed otherwise has the same
// key; another device, another end or one touch more is another game.
TEST(GameProof, AGamesKeyIsTheSameWhateverItsCompression) {
  const GameProof& p = botGame().proof;
  std::string inflated, why;
  bool tooFar = false;
  ASSERT_TRUE(inflateProofBytes(encodeProof(p), 1 << 20, inflated, why, tooFar)) << why;
  const std::string recompressed = compressed(inflated, 1);
  ASSERT_NE(recompressed, encodeProof(p)) << "another compression level makes other bytes";
  std::string error;
  std::optional<GameProof> back = decodeProof(recompressed, {}, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(proofGameKey(*back), proofGameKey(p));
  EXPECT_EQ(proofGameKey(p).size(), 64u);
  GameProof other = p;
  other.device = std::string(32, 'b');
  EXPECT_NE(proofGameKey(other), proofGameKey(p));
  other = p;
  other.input.push_back(other.input.back());
  EXPECT_NE(proofGameKey(other), proofGameKey(p));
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
  EXPECT_EQ(outcomeWord(r), "verified") << "if the game's rules changed on purpose, run scripts/record-proof";
  EXPECT_TRUE(isDeviceId(p->device));
  EXPECT_EQ(r.finalScore, p->finalScore);
  EXPECT_EQ(r.endFrame, p->frames);
}

}  // namespace
}  // namespace pobbly
