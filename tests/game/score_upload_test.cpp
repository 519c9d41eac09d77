// The score upload at the end of every game, the name entry of a first new best score, and the
// result screen's buttons held while it is open.
#include <gtest/gtest.h>

#include "engine/ui/edit_box.h"
#include "game/rank/player_name.h"
#include "tests/support/scene_driver.h"

namespace pobbly {
namespace {

using test::SceneDriver;
using namespace game;

// The host's texts as a device would give them; the upload's signature names what it signs.
void installHost(RegistryHostBridge& host) {
  const char* cls = "net/qerva/pobbly/PobblyMM";
  auto text = [](std::string value) {
    // The value is captured by copy because the host keeps the function and calls it long after
    // text() has returned.
    return [value](RegistryHostBridge& b, const std::vector<HostValue>&) { return b.newString(value); };
  };
  host.registerStatic(cls, "getItem", "()Ljava/lang/String;", text("dev-1"));
  host.registerStatic(cls, "getTime", "()Ljava/lang/String;", text("1700000000"));
  host.registerStatic(cls, "setSign", "(Ljava/lang/String;I)Ljava/lang/String;",
                      [](RegistryHostBridge& b, const std::vector<HostValue>& args) {
                        std::vector<char> name = b.getBytes(args.at(0), "utf-8");
                        // The fake signature spells out its two arguments, so a test can read from
                        // the URL which name and score were signed. For Jim and 12900 it is
                        // s:Jim:12900, which appears percent-encoded as s%3AJim%3A12900.
                        return b.newString("s:" + std::string(name.begin(), name.end()) + ":" +
                                           std::to_string(std::get<int32_t>(args.at(1))));
                      });
}

// Plays into a game that ends at the first rise with the given score.
void endGameWith(SceneDriver& g, int32_t score) {
  g.endGameAtFirstRise(score);
  // A failed ASSERT leaves only this helper, not the test that called it, so the checks after the
  // call still run.
  ASSERT_EQ(g.game()->probe().gameState, Over);
}

// What was sent but the ticket each game asks for at its start (start_ticket_test.cpp).
std::vector<std::string> urls(SceneDriver& g) {
  std::vector<std::string> out;
  // Ticket requests are filtered out so that the tests can compare the whole list and notice an
  // upload too many as well as one missing.
  for (const auto& r : g.world.http->sent())
    if (r.url.find("/api/ticket?") == std::string::npos) out.push_back(r.url);
  return out;
}

// Where the first score upload is among the requests sent.
size_t uploadIndex(SceneDriver& g) {
  const auto& sent = g.world.http->sent();
  for (size_t i = 0; i < sent.size(); ++i)
    if (sent[i].url.find("/setrank.php?") != std::string::npos) return i;
  // With no upload sent, the result is one past the last request. Callers that index with it need
  // an upload to have gone out.
  return sent.size();
}

std::string upload(const std::string& score, const std::string& name, const std::string& sign) {
  // The imei and t values are the ones installHost() supplies, so a test that compares with this
  // URL must install the host first. The name and sign are inserted as they are and have to be
  // passed percent-encoded.
  return std::string(test::TestWorld::kRankServer) + "/tools/tkxq/setrank.php?imei=dev-1&score=" + score +
         "&name=" + name + "&t=1700000000&sign=" + sign;
}

void type(SceneDriver& g, const std::string& text) {
  g.director().typeText(text);
  // One frame runs after the typing so that the scene has taken the text in before the test goes
  // on.
  g.frames(1);
}

TEST(ScoreUpload, EveryFinishedGameUploadsTheBestScoreUnderTheStoredName) {
  SceneDriver g([](SettingsStore& s) {
    s.setInt(keys::kMaxNum, 9000);
    s.setString(keys::kName, "Ann Lee & 小明");
  });
  installHost(g.host());
  // The game ends with 4000, below the stored best of 9000, so the upload must carry 9000 and not
  // the score of this game.
  endGameWith(g, 4000);
  // The name is encoded byte by byte from its UTF-8 form, with a space as %20 and & as %26, since
  // a bare & would end the name parameter early. The signature covers the unencoded name and is
  // then encoded as a whole.
  EXPECT_EQ(urls(g), std::vector<std::string>{upload("9000", "Ann%20Lee%20%26%20%E5%B0%8F%E6%98%8E",
                                                     "s%3AAnn%20Lee%20%26%20%E5%B0%8F%E6%98%8E%3A9000")});
  EXPECT_EQ(g.world.http->sent()[uploadIndex(g)].tag, "GET INFO");
  EXPECT_EQ(g.findByTag(kTagNameBox), nullptr) << "no new best: no name box";
  EXPECT_EQ(g.game()->probe().nameEntryOpen, 0);
}

TEST(ScoreUpload, TheFirstNewBestUploadsAsJimAsksForTheNameAndUploadsAgainAfterOk) {
  SceneDriver g;
  installHost(g.host());
  endGameWith(g, 12900);
  // No name is stored yet, so the upload falls back to Jim. It goes out at once and doesn't wait
  // for the name entry.
  EXPECT_EQ(urls(g), std::vector<std::string>{upload("12900", "Jim", "s%3AJim%3A12900")});
  NewGameView& v = *g.game();
  EXPECT_EQ(v.probe().nameEntryOpen, 1);
  Node* box = g.findByTag(kTagNameBox);
  // The cast gives null if the tag belongs to another kind of node, which the assertion below
  // catches before the field is used.
  auto* field = dynamic_cast<EditBox*>(g.findByTag(kTagNameField));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(box->position(), Vec2(240, 427));
  EXPECT_EQ(field->position(), Vec2(240, 507));
  EXPECT_EQ(field->contentSize(), Size(200, 50));
  EXPECT_EQ(field->maxLength(), 10);
  EXPECT_EQ(field->placeHolder(), "请输入昵称: ");
  EXPECT_EQ(field->returnType(), EditBox::ReturnType::Go);
  EXPECT_EQ(v.nameField(), field);
  EXPECT_TRUE(field->isEditing()) << "the keyboard comes with the box";

  // The result screen's four buttons stay inert meanwhile.
  Scene* scene = g.director().currentScene();
  // The buttons can still be pressed, so pressMenuItem() returns true. That they do nothing shows
  // in the unchanged scene a second later and in the absence of a sharing call to the host.
  for (const char* b :
       {"button/playAgain.png", "button/backMain.png", "button/weixinhaoyou.png", "button/pengyouquan.png"})
    EXPECT_TRUE(g.pressMenuItem(b)) << b;
  g.advance(1.0);
  EXPECT_EQ(g.director().currentScene(), scene);
  for (const auto& call : g.host().calls()) EXPECT_NE(call.name, "returnObject") << "nothing was shared";

  type(g, "小明");
  ASSERT_TRUE(g.pressMenuItem("button/yyy1.png"));
  EXPECT_EQ(g.settings().getString(keys::kName, ""), "小明");
  EXPECT_EQ(g.stored(keys::kIsTian), 1);
  EXPECT_EQ(g.findByTag(kTagNameBox), nullptr);
  EXPECT_EQ(g.findByTag(kTagNameField), nullptr);
  EXPECT_EQ(v.nameField(), nullptr);
  EXPECT_EQ(v.probe().nameEntryOpen, 0);
  // The second upload repeats the score under the entered name, signed anew for that name. The
  // first one stays in the list, as nothing withdraws it.
  EXPECT_EQ(urls(g),
            (std::vector<std::string>{upload("12900", "Jim", "s%3AJim%3A12900"),
                                      upload("12900", "%E5%B0%8F%E6%98%8E", "s%3A%E5%B0%8F%E6%98%8E%3A12900")}));
  EXPECT_TRUE(g.pressMenuItem("button/playAgain.png"));
  g.advance(0.5);
  EXPECT_NE(g.director().currentScene(), scene) << "the result buttons work again";
}

TEST(ScoreUpload, OkWithANameThatShowsNothingLeavesTheBoxOpen) {
  // The last name is an ideographic space, U+3000, followed by an ordinary one. Both count as
  // blank.
  for (const char* name : {"", "   ", "　 "}) {
    SceneDriver g;
    endGameWith(g, 500);
    if (*name) type(g, name);
    ASSERT_TRUE(g.pressMenuItem("button/yyy1.png"));
    EXPECT_EQ(g.game()->probe().nameEntryOpen, 1) << "'" << name << "'";
    EXPECT_NE(g.findByTag(kTagNameBox), nullptr);
    EXPECT_EQ(g.stored(keys::kIsTian), 0);
    // The key must be absent altogether, not stored with an empty value.
    EXPECT_FALSE(g.settings().values().count(keys::kName));
    EXPECT_EQ(urls(g).size(), 1u) << "no second upload";
  }
}

TEST(PlayerName, OnlyANameThatShowsSomethingWithoutControlCharactersIsAccepted) {
  // Blanks around a visible name are allowed, but a name of blanks alone is not. Control
  // characters are refused wherever they stand, including DEL and U+0085 beyond the ASCII range,
  // and so are bytes that are not UTF-8.
  struct Case {
    const char* name;
    bool accepted;
  } cases[] = {{"Ann Lee", true},  {" 小明 ", true},  {"Jim", true},       {"", false},
               {"   ", false},     {"\u3000", false}, {"Ann\tLee", false}, {"a\x7f", false},
               {"a\u0085", false}, {"a\nb", false},   {"\xff\xfe", false}};
  for (const Case& c : cases) EXPECT_EQ(rank::isAcceptableName(c.name), c.accepted) << c.name;
}

TEST(ScoreUpload, AfterANameLaterBestScoresUploadAtOnceWithoutTheBox) {
  SceneDriver g([](SettingsStore& s) {
    // This flag marks the name as already given. It is what keeps the box closed here, since 700
    // beats the stored 100 and is a new best score.
    s.setInt(keys::kIsTian, 1);
    s.setString(keys::kName, "Bo");
    s.setInt(keys::kMaxNum, 100);
  });
  installHost(g.host());
  endGameWith(g, 700);
  EXPECT_EQ(g.stored(keys::kMaxNum), 700);
  EXPECT_EQ(g.findByTag(kTagNameBox), nullptr);
  EXPECT_EQ(urls(g), std::vector<std::string>{upload("700", "Bo", "s%3ABo%3A700")});
}

TEST(ScoreUpload, TenChineseCharactersAreKeptWholeAndUploadedInFull) {
  SceneDriver g;
  endGameWith(g, 300);
  type(g, "一二三四五六七八");
  // The limit counts characters, not bytes: eight are in the field, so the first two of these four
  // fit. The ten kept characters take 30 bytes in UTF-8.
  type(g, "九十十一");  // two past the limit
  EXPECT_EQ(g.game()->nameField()->text(), "一二三四五六七八九十");
  // A backspace has to remove all three bytes of the last character. Removing one would leave
  // broken UTF-8 in the field.
  g.director().textBackspace();
  g.frames(1);
  EXPECT_EQ(g.game()->nameField()->text(), "一二三四五六七八九");
  type(g, "十");
  g.game()->UpRank();
  EXPECT_EQ(g.settings().getString(keys::kName, ""), "一二三四五六七八九十");
  // One upload was sent when the game ended and one by UpRank() with the entered name.
  ASSERT_EQ(urls(g).size(), 2u);
  // Ten characters of three bytes give thirty escapes. The & on either side proves that the name
  // is neither cut short nor followed by anything.
  EXPECT_NE(urls(g)[1].find(
                "&name=%E4%B8%80%E4%BA%8C%E4%B8%89%E5%9B%9B%E4%BA%94%E5%85%AD%E4%B8%83%E5%85%AB%E4%B9%9D%E5%8D%81&"),
            std::string::npos);
}

TEST(ScoreUpload, TheReplyIsOnlyLogged) {
  struct Case {
    HttpResponse reply;
    std::vector<std::string> logged;
  };
  // The JSON is looked for after the ~~~~~~ marker, and text before the marker doesn't matter. A
  // status other than ok logs "false", while a reply with no status logs nothing. A missing marker
  // and a failed request each have their own message.
  const Case cases[] = {
      {RecordingHttpClient::ok(R"(~~~~~~{"status":"ok"})"), {}},
      {RecordingHttpClient::ok(R"(ok~~~~~~{"status":"bad sign"})"), {"false"}},
      {RecordingHttpClient::ok(R"(~~~~~~{"rank":4})"), {}},
      {RecordingHttpClient::ok(R"({"status":"ok"})"), {"rank upload: no ~~~~~~ marker in the reply"}},
      {RecordingHttpClient::failure("Timeout was reached"), {"rank upload failed: Timeout was reached"}},
  };
  for (const Case& c : cases) {
    // With the name flag set, no name box opens and the upload at the end of the game is the only
    // one.
    SceneDriver g([](SettingsStore& s) { s.setInt(keys::kIsTian, 1); });
    endGameWith(g, 100);
    // The settings and the number of log lines are noted just before the reply, so that only what
    // the reply causes is compared.
    auto before = g.settings().values();
    size_t lines = g.world.log->lines.size();
    g.world.http->replyToLast(c.reply);
    g.frames(1);
    std::vector<std::string> logged(g.world.log->lines.begin() + static_cast<long>(lines), g.world.log->lines.end());
    EXPECT_EQ(logged, c.logged) << c.reply.body;
    EXPECT_EQ(g.settings().values(), before);
  }
}

TEST(ScoreUpload, AReplyAfterTheGameLayerHasGoneIsDropped) {
  SceneDriver g([](SettingsStore& s) { s.setInt(keys::kIsTian, 1); });
  endGameWith(g, 100);
  // A weak pointer shows when the layer is destroyed without keeping it alive itself.
  std::weak_ptr<Node> layer = g.game()->self();
  ASSERT_TRUE(g.pressMenuItem("button/playAgain.png"));
  g.advance(0.6);
  ASSERT_TRUE(layer.expired());
  // The upload is found by its URL and not taken as the last request, because the new game may
  // have sent requests of its own since.
  g.world.http->reply(uploadIndex(g), RecordingHttpClient::ok(R"(~~~~~~{"status":"no"})"));
  g.frames(2);  // under the sanitizers: no use of the freed layer
  EXPECT_FALSE(g.world.http->waiting(uploadIndex(g)));
  // The status "no" would log "false" if the reply were still handled, so a count of zero proves
  // that it was dropped.
  EXPECT_EQ(std::count(g.world.log->lines.begin(), g.world.log->lines.end(), "false"), 0);
}

}  // namespace
}  // namespace pobbly
