// Watching a proof: at every speed, paused and sped up on the way, and jumping to the end, the
// game ends at the frame and score the checker finds; the proof's touches are marked where they
// land; and a proof this build cannot play is refused with its reason.
#include "game/watch/proof_watch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/backend/headless/software_renderer.h"
#include "engine/core/director.h"
#include "engine/services/settings_store.h"
#include "game/play/proof_check.h"
#include "game/proof/game_version.h"
#include "game/proof/proof_deflate.h"
#include "game/store/keys.h"
#include "game/watch/proof_to_watch.h"
#include "tests/support/render_checks.h"

namespace pobbly {
namespace {

using Kind = Director::InputEvent::Kind;

// Plays one recorded proof through ProofWatch and holds the watch to the result that replayProof
// finds for the same proof. The proof is read from disk once, turned into a GameProof by
// readProofToWatch and shared by the tests. The watching tests step a new watch with realStep and
// read its playback, speed and marks; the last test feeds altered bytes or another version to
// readProofToWatch and expects a reason instead of a proof.
const std::string kAssets = POBBLY_DEFAULT_ASSETS;

// Read on the first call and kept for the rest of the run, in binary mode so that no byte is
// translated. If the file cannot be opened, the string stays empty.
const std::string& proofBytes() {
  static const std::string bytes = [] {
    std::ifstream in(std::string(POBBLY_SOURCE_DIR) + "/tests/proofs/bot-seed-7.proof", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  return bytes;
}

// A refusal fails the test that asks first and prints the reason; the empty GameProof returned
// then avoids reading an optional that holds nothing.
const GameProof& proof() {
  static const GameProof p = [] {
    ProofToWatch read = readProofToWatch(proofBytes(), std::nullopt);
    EXPECT_TRUE(read.proof) << read.refusal;
    return read.proof ? *read.proof : GameProof{};
  }();
  return p;
}

std::unique_ptr<ProofWatch> watch() { return std::make_unique<ProofWatch>(proof(), kAssets, nullptr, nullptr); }

TEST(ProofWatch, EverySpeedAndTheJumpEndWhereTheCheckerDoes) {
  // The checker's replay is the yardstick, so it has to verify the proof before its end frame and
  // score are worth comparing with.
  const ProofReplay checked = replayProof(proof(), kAssets);
  ASSERT_EQ(checked.outcome, ProofOutcome::Verified);

  struct Case {
    const char* how;
    int speed;
    bool pauseAndChangeOnTheWay;
    bool jump;
  };
  for (const Case c : {Case{"1x, paused and then at 4x on the way", 1, true, false}, Case{"8x", 8, false, false},
                       Case{"jump to the end", 1, false, true}}) {
    SCOPED_TRACE(c.how);
    auto w = watch();
    ASSERT_TRUE(w->setSpeed(c.speed));
    if (c.jump) w->jumpToEnd();
    uint64_t realSteps = 0;
    // At 1x a real step plays one frame, so the proof's frame count is the most the loop should
    // need. The ten extra steps bound a watch that never finishes, which the assertion after the
    // loop then reports.
    while (!w->finished() && realSteps < proof().frames + 10) {
      const uint64_t before = w->playback().frame();
      w->realStep();
      ++realSteps;
      // Step 600 itself still ran at 1x, hence before + 1 after thirty paused steps. Those thirty
      // are not counted in realSteps.
      if (c.pauseAndChangeOnTheWay && realSteps == 600) {
        w->togglePause();
        for (int i = 0; i < 30; ++i) w->realStep();
        EXPECT_EQ(w->playback().frame(), before + 1) << "paused, no step of the game runs";
        w->togglePause();
        ASSERT_TRUE(w->setSpeed(4));
      } else if (!c.jump && !w->finished()) {
        EXPECT_EQ(w->playback().frame(), before + w->speed()) << "whole steps, speed of them a step";
      }
    }
    ASSERT_TRUE(w->finished());
    ASSERT_TRUE(w->playback().end());
    EXPECT_EQ(w->playback().end()->frame, checked.endFrame);
    EXPECT_EQ(w->playback().end()->finalScore, checked.finalScore);
    EXPECT_EQ(w->playback().end()->finalScore, proof().finalScore);
    // Reaching the end also ends the jump.
    EXPECT_FALSE(w->jumping());
    // The game's screen runs on after the end, with no input and the same result.
    for (int i = 0; i < 120; ++i) w->realStep();
    EXPECT_EQ(w->playback().end()->finalScore, proof().finalScore);
    EXPECT_NE(w->stateJson().find("\"finished\":true,\"finalScore\":" + std::to_string(proof().finalScore)),
              std::string::npos)
        << w->stateJson();
  }
}

TEST(ProofWatch, TouchesAreMarkedWhereTheyLandAndFadeAfterTheLift) {
  auto w = watch();
  // The proof's first touch; the iterator is kept, because the search for its lift starts there.
  const auto down = std::find_if(proof().input.begin(), proof().input.end(),
                                 [](const GameProof::Input& in) { return in.event.kind == Kind::Down; });
  ASSERT_NE(down, proof().input.end());
  while (w->playback().frame() < down->frame) w->realStep();
  ASSERT_EQ(w->marks().size(), 1u);
  EXPECT_TRUE(w->marks()[0].down);
  EXPECT_EQ(w->marks()[0].at.x, down->event.p.x);
  EXPECT_EQ(w->marks()[0].at.y, down->event.p.y);

  // A mark is drawn over the game where the finger is.
  SoftwareRenderTarget target;
  ASSERT_TRUE(target.valid());
  // Draws the same moment with or without the marks and returns the pixel under the finger.
  // Touches count y from the bottom and image rows count from the top, so in an image 100 high y =
  // 0 reads row 99. The point is used unscaled, which needs a target of the design size.
  auto drawn = [&](bool withMarks) {
    Director& d = w->director();
    target.renderer().setViewport(d.designSize(), target.width(), target.height());
    d.draw(target.renderer(), [&](Renderer& r) {
      if (withMarks) w->drawOver(r);
    });
    Image img;
    EXPECT_TRUE(target.renderer().readPixels(img));
    return render_checks::pixel(img, int(down->event.p.x), target.height() - 1 - int(down->event.p.y));
  };
  const Color4 bare = drawn(false), marked = drawn(true);
  // The three channels together must gain more than 60, so a rounding difference does not pass for
  // a mark.
  EXPECT_GT(marked.r + marked.g + marked.b, bare.r + bare.g + bare.b + 60);

  // Matched by id as well as kind, since another finger may lift first.
  const auto up = std::find_if(down, proof().input.end(), [&](const GameProof::Input& in) {
    return in.event.kind == Kind::Up && in.event.id == down->event.id;
  });
  ASSERT_NE(up, proof().input.end());
  while (w->playback().frame() < up->frame) w->realStep();
  ASSERT_FALSE(w->marks().empty());
  EXPECT_FALSE(w->marks()[0].down);
  w->setPaused(true);
  // Twice the fade's length, so a fade that ran on during the pause would be over by now.
  for (int i = 0; i < ProofWatch::kMarkFadeSteps * 2; ++i) w->realStep();
  EXPECT_FALSE(w->marks().empty()) << "a paused watch keeps its marks";
  w->setPaused(false);
  // Later touches may have come meanwhile; the lifted one is gone once it has faded.
  for (int i = 0; i < ProofWatch::kMarkFadeSteps; ++i) w->realStep();
  for (const auto& m : w->marks()) EXPECT_TRUE(m.down || m.fade < ProofWatch::kMarkFadeSteps);
  // 3 is not a speed the watch takes; the call says so and leaves the speed at 1.
  EXPECT_FALSE(w->setSpeed(3));
  EXPECT_EQ(w->speed(), 1);
}

TEST(ProofToWatch, AProofThisBuildCannotPlayIsRefusedWithItsReason) {
  GameProof startedMidGame = proof();
  startedMidGame.settings[keys::kDangqian] = 120;
  // Builds only a header, the three letters and a version byte, deflated like a proof, so the
  // version alone must decide the refusal. The cast keeps one byte, enough for versions up to 255.
  auto headed = [](uint64_t version) {
    std::string raw = "PBP";
    raw.push_back(static_cast<char>(version));
    return deflateProofBytes(raw);
  };
  // Needs a name of its own: the case holds only a string_view, and the string must outlive it.
  const std::string otherVersion = std::string(kGameVersion) + ".1";
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string_view> verifiedBy;
    const char* says;
  };
  const Case cases[] = {
      {"another game version", proofBytes(), otherVersion, "verified by Pobbly"},
      {"a newer format", headed(kProofVersion + 1), std::nullopt, "newer proof format"},
      {"an older format", headed(1), std::nullopt, "older proof format"},
      {"no proof", "not a proof", std::nullopt, "not a game proof"},
      {"a start no new game has", encodeProof(startedMidGame), kGameVersion, "did not start as a new game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProofToWatch read = readProofToWatch(c.bytes, c.verifiedBy);
    EXPECT_FALSE(read.proof);
    EXPECT_NE(read.refusal.find(c.says), std::string::npos) << read.refusal;
  }
  // The same bytes pass with this build's version, so the first case was refused for its version
  // alone.
  EXPECT_TRUE(readProofToWatch(proofBytes(), kGameVersion).proof);
}

}  // namespace
}  // namespace pobbly
