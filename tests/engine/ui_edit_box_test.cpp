// The text edit box: typing, composing and deleting by character through the director's text
// focus, the limit in characters, the placeholder and its colours, the caret, and the focus
// going with the box.
#include <gtest/gtest.h>

#include "engine/render/scale9_sprite.h"
#include "engine/render/text_label.h"
#include "engine/ui/edit_box.h"
#include "tests/support/test_world.h"

namespace pobbly {
namespace {

// Checks an edit box inside a running test world, driving it through the director as a host would.
// Each helper queues one piece of input and runs a frame, so a test can read the box as soon as
// the helper returns. Text goes to whatever holds the focus, so most tests call attachWithIME()
// first. The listener records each focus change in focus, which the tests compare as an ordered
// history.
struct Fixture {
  test::TestWorld w;
  std::shared_ptr<Layer> layer = w.runLayer();
  std::shared_ptr<EditBox> box = EditBox::create(w.d(), {200, 50}, Scale9Sprite::create(w.d(), "UI/tiao.png"));
  std::vector<std::string> focus;  // what the platform was told: the text, or "-" for none

  Fixture() {
    box->setPosition(240, 507);
    box->setFontColor({255, 0, 0, 255});
    box->setPlaceHolder("请输入昵称: ");
    box->setPlaceholderFontColor({255, 255, 255, 255});
    box->setMaxLength(10);
    // Set before any test moves the focus, so the history starts with the first change; a null
    // request means that nothing holds the focus.
    w.d().setTextInputListener([this](const TextInputRequest* r) { focus.push_back(r ? r->text : "-"); });
    layer->addChild(box);
  }
  // The listener captures this, and focus is destroyed before the box and the world, so it must be
  // unhooked before the members go.
  ~Fixture() { w.d().setTextInputListener(nullptr); }
  void type(const std::string& s) {
    w.d().typeText(s);
    w.frames(1);
  }
  void compose(const std::string& s) {
    w.d().composeText(s);
    w.frames(1);
  }
  void backspace() {
    w.d().textBackspace();
    w.frames(1);
  }
};

TEST(EditBox, TypedTextReachesOnlyTheFocusedBoxUpToItsLimitInCharacters) {
  Fixture f;
  f.type("lost");
  EXPECT_EQ(f.box->text(), "") << "no focus, no text";
  f.box->attachWithIME();
  // Reported within the call, with no frame run; the empty text also shows that "lost" was not
  // kept for later.
  EXPECT_EQ(f.focus, std::vector<std::string>{""});
  f.type("小明");
  f.type("Ann\n\tLee\x01");  // one line, no control characters
  EXPECT_EQ(f.box->text(), "小明AnnLee");
  // The box holds 8 characters, 2 Chinese and 6 Latin, so of these three only two fit under the
  // limit of 10.
  f.type("一二三");
  EXPECT_EQ(f.box->text(), "小明AnnLee一二") << "ten characters, not ten bytes";
  f.backspace();
  EXPECT_EQ(f.box->text(), "小明AnnLee一") << "Backspace takes one whole character";
  // Lowering the limit cuts text already in the box, here from 9 characters to 3.
  f.box->setMaxLength(3);
  EXPECT_EQ(f.box->text(), "小明A");
  // Three characters and five deletions: the last two reach an empty box and must do nothing.
  for (int i = 0; i < 5; ++i) f.backspace();
  EXPECT_EQ(f.box->text(), "");
}

TEST(EditBox, TheCompositionIsShownAfterTheTextUntilItIsCommitted) {
  Fixture f;
  f.box->attachWithIME();
  f.type("Li ");
  f.compose("xiao");
  EXPECT_EQ(f.box->text(), "Li ");
  EXPECT_EQ(f.box->shows(), "Li [xiao]");
  EXPECT_EQ(f.box->compositionLabel()->string(), "xiao");
  EXPECT_GT(f.box->compositionLabel()->position().x, f.box->textLabel()->position().x);
  f.backspace();
  EXPECT_EQ(f.box->text(), "Li ") << "Backspace belongs to the input method while it composes";
  // Committed text takes the composition's place, with no separate call to clear it.
  f.type("小");
  EXPECT_EQ(f.box->shows(), "Li 小");
  EXPECT_EQ(f.box->compositionLabel()->string(), "");
}

TEST(EditBox, ThePlaceholderShowsInItsColourWhileTheBoxIsEmpty) {
  Fixture f;
  // One label shows both placeholder and text, so this pointer serves for the whole test.
  TextLabel* label = f.box->textLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->string(), "请输入昵称: ");
  EXPECT_EQ(label->color(), (Color4{255, 255, 255, 255}));
  f.box->attachWithIME();
  f.type("Bo");
  EXPECT_EQ(label->string(), "Bo");
  EXPECT_EQ(label->color(), (Color4{255, 0, 0, 255}));
  f.backspace();
  f.backspace();
  EXPECT_EQ(label->string(), "请输入昵称: ");
}

TEST(EditBox, TheCaretBlinksOnlyWhileEditing) {
  Fixture f;
  EXPECT_FALSE(f.box->isCaretShown());
  f.box->attachWithIME();
  std::vector<bool> shown;
  // Samples at frames 0, 30, 60 and 90, each taken before the wait, so the first sees the caret
  // straight after the focus arrives.
  for (int i = 0; i < 4; ++i) {
    shown.push_back(f.box->isCaretShown());
    f.w.frames(30);
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
  f.box->detachWithIME();
  f.w.frames(30);
  EXPECT_FALSE(f.box->isCaretShown());
}

// The caret stands clear of the placeholder while the box is empty, sits at the end of the
// text after typing, in the caret's own colour.
TEST(EditBox, TheCaretStandsApartFromThePlaceholderAndFollowsTheText) {
  Fixture f;
  f.box->setCaretColor({255, 255, 255, 255});
  f.box->attachWithIME();
  Node* caret = nullptr;
  for (auto& c : f.box->children())
    if (std::string(c->className()) == "SolidRect" && c->isVisible()) caret = c.get();
  ASSERT_NE(caret, nullptr) << "the caret shows while editing";
  EXPECT_EQ(caret->contentSize().width, EditBox::kCaretWidth);
  EXPECT_EQ(f.box->caretColor(), (Color4{255, 255, 255, 255}));
  TextLabel* label = f.box->textLabel();
  // The left edge is the position less the anchor's share of the width: at x 100, width 40 and
  // anchor 0.5 it is 80.
  const float placeholderLeft = label->position().x - label->contentSize().width * label->anchorPoint().x;
  EXPECT_GE(placeholderLeft, caret->position().x + EditBox::kCaretWidth + EditBox::kCaretGap - 0.01f)
      << "the placeholder starts right of the caret";
  f.type("Bo");
  const float textRight = label->position().x + label->contentSize().width * (1 - label->anchorPoint().x);
  EXPECT_NEAR(caret->position().x, textRight, 0.01f) << "the caret follows the text";
}

TEST(EditBox, ATouchOnTheBoxTakesTheFocusAndLeavingTheScreenGivesItUp) {
  Fixture f;
  f.w.d().touchDown(1, {100, 100});
  f.w.d().touchUp(1, {100, 100});
  f.w.frames(1);
  EXPECT_FALSE(f.box->isEditing());
  f.w.d().touchDown(1, {240, 507});
  // The release lands slightly away from the press and still counts as a touch on the box.
  f.w.d().touchUp(1, {245, 510});
  f.w.frames(1);
  EXPECT_TRUE(f.box->isEditing());
  EXPECT_EQ(f.w.d().textInputFocus(), f.box.get());
  // The fixture's own pointer keeps the box alive after this, so its text can still be read below.
  f.box->removeFromParent();
  EXPECT_EQ(f.w.d().textInputFocus(), nullptr);
  EXPECT_EQ(f.focus, (std::vector<std::string>{"", "-"}));
  f.type("x");  // goes nowhere, and nothing breaks
  EXPECT_EQ(f.box->text(), "");
}

TEST(EditBox, APlatformDialogsTextReplacesTheWholeTextWithinTheLimit) {
  Fixture f;
  f.box->attachWithIME();
  f.type("old");
  // Twelve characters come in and the first ten stay; "old" takes up none of the limit because it
  // is replaced.
  f.w.d().replaceText("一二三四五六七八九十十一");
  f.w.frames(1);
  EXPECT_EQ(f.box->text(), "一二三四五六七八九十");
}

}  // namespace
}  // namespace pobbly
