/*
 * Draws and edits one line of UTF-8 text, with committed text and the input method's composition
 * kept apart. Changes to the text, fonts, colours or focus end in layout(), which recomputes
 * labels, underline and caret from the current state instead of adjusting them step by step. Touch
 * or a direct call takes the focus through the director, which is handed the box as its text input
 * target. Typed edits reach the delegate after the layout is up to date, while setText() changes
 * the text silently.
 */
#include "engine/ui/edit_box.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/director.h"
#include "engine/core/utf8.h"
#include "engine/render/draw_context.h"
#include "engine/render/scale9_sprite.h"
#include "engine/render/text_label.h"

namespace pobbly {

namespace {

// A solid rectangle of the node's content size: the caret and the composition's underline.
class SolidRect : public Node {
 public:
  using Node::Node;
  Color4 color{255, 255, 255, 255};
  void draw(DrawContext& dc) override {
    dc.drawQuad(nullptr, {}, contentSize(), {color.r, color.g, color.b, displayedOpacity()});
  }
  const char* className() const override { return "SolidRect"; }
};

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

EditBox::EditBox(Director& director, Size size, std::shared_ptr<Scale9Sprite> background)
    : Node(director), background_(std::move(background)) {
  setContentSize(size);
  setAnchorPoint({0.5f, 0.5f});
  if (background_) {
    background_->setPreferredSize(size);
    background_->setAnchorPoint({0, 0});
    background_->setPosition(0, 0);
    addChild(background_, -1);
  }
  auto underline = makeNode<SolidRect>(director);
  underline_ = underline;
  auto caret = makeNode<SolidRect>(director);
  caret_ = caret;
  addChild(underline_, 2);
  addChild(caret_, 3);
  // Has to come after the underline and caret exist: setFont() ends in layout(), which
  // dereferences both without a null check.
  setFont(fontName_, fontSize_);
}

std::shared_ptr<EditBox> EditBox::create(Director& director, Size size, std::shared_ptr<Scale9Sprite> background) {
  return makeNode<EditBox>(director, size, std::move(background));
}

void EditBox::setFont(std::string fontName, float fontSize) {
  fontName_ = std::move(fontName);
  fontSize_ = fontSize;
  // Both labels are built anew for the font, so a pointer taken earlier from textLabel() no longer
  // names the one on show. A label that could not be created stays null, and layout() skips it.
  for (auto* label : {&label_, &compositionLabel_}) {
    if (*label) removeChild(label->get());
    *label = TextLabel::create(director_, "", fontName_, fontSize_);
    if (*label) {
      (*label)->setAnchorPoint({0, 0.5f});
      addChild(*label, 1);
    }
  }
  layout();
}

void EditBox::setFontColor(Color4 color) {
  fontColor_ = color;
  layout();
}

void EditBox::setPlaceHolder(std::string utf8) {
  placeholder_ = std::move(utf8);
  layout();
}

void EditBox::setPlaceholderFontColor(Color4 color) {
  placeholderColor_ = color;
  layout();
}

void EditBox::setMaxLength(int characters) {
  // A negative limit becomes 0, meaning no limit. Setting the text again cuts it to the new limit;
  // raising the limit later does not bring the cut characters back.
  maxLength_ = std::max(0, characters);
  setText(text_);
}

size_t EditBox::length() const { return utf8::characters(text_).size(); }

std::string EditBox::admitted(std::string_view utf8, size_t room) const {
  std::string out;
  auto points = utf8::codePoints(utf8);
  auto chars = utf8::characters(utf8);
  for (size_t i = 0; i < chars.size() && room > 0; ++i) {
    // A dropped character uses up no room: with room for 2, "a", tab, "b", "c" gives "ab".
    if (isControl(points[i])) continue;  // a new line or tab, too: the box holds one line
    out += chars[i];
    --room;
  }
  return out;
}

void EditBox::setText(std::string utf8) {
  text_ = admitted(utf8, maxLength_ > 0 ? static_cast<size_t>(maxLength_) : SIZE_MAX);
  layout();
}

void EditBox::changed() {
  layout();
  if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

void EditBox::insertText(std::string_view utf8) {
  composition_.clear();
  const size_t have = length();
  // Comparing first keeps the unsigned subtraction from wrapping round. With a limit of 10 and 8
  // characters present, 2 more fit; at 10 none do.
  const size_t room = maxLength_ > 0 ? (have < static_cast<size_t>(maxLength_) ? maxLength_ - have : 0) : SIZE_MAX;
  std::string add = admitted(utf8, room);
  if (add.empty()) {
    // Even with nothing to add, the composition was just cleared and has to leave the screen.
    layout();
    return;
  }
  text_ += add;
  changed();
}

void EditBox::setComposition(std::string_view utf8) {
  // The length limit is not applied while composing; it is applied when insertText() commits the
  // result.
  composition_ = admitted(utf8, SIZE_MAX);
  layout();
}

void EditBox::deleteBackward() {
  if (!composition_.empty()) return;  // the input method edits its own composition
  auto chars = utf8::characters(text_);
  if (chars.empty()) return;
  // The last character's view points into text_, so the pointer difference is its byte offset. For
  // "a小" (4 bytes) that is 1, and the whole three-byte character goes.
  text_.resize(static_cast<size_t>(chars.back().data() - text_.data()));
  changed();
}

void EditBox::returnPressed() {
  if (delegate_) delegate_->editBoxReturn(this);
}

void EditBox::replaceText(std::string_view utf8) {
  composition_.clear();
  setText(std::string(utf8));
  // setText() tells the delegate nothing, so it is told here, even when the new text equals the
  // old.
  if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

TextInputRequest EditBox::textInputRequest() const {
  TextInputRequest r;
  r.text = text_;
  r.placeholder = placeholder_;
  r.maxLength = maxLength_;
  Vec2 a = convertToWorldSpace({0, 0}), b = convertToWorldSpace({contentSize().width, contentSize().height});
  r.area = {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
  return r;
}

void EditBox::attachWithIME() {
  // A box already editing is left alone, so the delegate gets one begin per session; a box that is
  // not running cannot take the focus.
  if (editing_ || !isRunning()) return;
  editing_ = true;
  caretOn_ = true;
  director_.setTextInputFocus(this, weak_from_this());
  schedule("blinkCaret", kCaretBlinkSeconds, [this] {
    caretOn_ = !caretOn_;
    layout();
  });
  layout();
  if (delegate_) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::detachWithIME() {
  if (!editing_) return;
  // Cleared before the calls below, so a nested call to this method returns at once and the end is
  // reported once. An unfinished composition is discarded, not committed.
  editing_ = false;
  composition_.clear();
  unschedule("blinkCaret");
  director_.clearTextInputFocus(this);
  layout();
  if (delegate_) delegate_->editBoxEditingDidEnd(this);
}

void EditBox::setCaretColor(Color4 color) {
  caretColor_ = color;
  layout();
}

bool EditBox::isCaretShown() const { return editing_ && caretOn_; }

void EditBox::layout() {
  const Size size = contentSize();
  // A composition counts as content, so the placeholder disappears as soon as composing starts.
  const bool empty = text_.empty() && composition_.empty();
  float x = kPadding;
  if (label_) {
    label_->setString(empty ? placeholder_ : text_);
    label_->setColor(empty ? placeholderColor_ : fontColor_);
    x += text_.empty() ? 0 : label_->contentSize().width;
  }
  // The placeholder's width is not added to x, so the caret stays at the left padding: it covers 8
  // to 11 and the placeholder starts at 15.
  const float placeholderShift = empty && editing_ ? kCaretWidth + kCaretGap : 0;
  float compositionWidth = 0;
  if (compositionLabel_) {
    compositionLabel_->setString(composition_);
    compositionLabel_->setColor(fontColor_);
    compositionWidth = compositionLabel_->contentSize().width;
  }
  // A text longer than the box slides left so that its end and the caret stay in view; the
  // box clips what is outside it.
  const float end = x + compositionWidth;
  // In a box 200 wide, text 230 wide ends at 238, so the shift is 238 + 2 - 192 = 48: the label
  // starts at -40 and the caret stands at 190.
  const float shift = std::max(0.0f, end + 2 - (size.width - kPadding));
  if (label_) label_->setPosition(kPadding - shift + placeholderShift, size.height / 2);
  if (compositionLabel_) compositionLabel_->setPosition(x - shift, size.height / 2);
  const float lineHeight = fontSize_ * 1.1f;
  auto* underline = static_cast<SolidRect*>(underline_.get());
  underline->setVisible(!composition_.empty());
  underline->color = fontColor_;
  underline->setContentSize({compositionWidth, 2});
  underline->setPosition(x - shift, size.height / 2 - lineHeight / 2);
  auto* caret = static_cast<SolidRect*>(caret_.get());
  caret->setVisible(isCaretShown());
  caret->color = caretColor();
  caret->setContentSize({kCaretWidth, lineHeight});
  caret->setPosition(end - shift, size.height / 2 - lineHeight / 2);
}

bool EditBox::containsWorldPoint(Vec2 p) const {
  Vec2 local = convertToNodeSpace(p);
  return Rect{{0, 0}, contentSize()}.contains(local);
}

bool EditBox::onTouchBegan(const Touch& touch) {
  if (!isVisible()) return false;
  // A hidden ancestor hides the box too, so it must not claim touches then.
  for (const Node* n = parent(); n; n = n->parent())
    if (!n->isVisible()) return false;
  return containsWorldPoint(touch.location);
}

void EditBox::onTouchEnded(const Touch& touch) {
  if (containsWorldPoint(touch.location)) attachWithIME();
}

void EditBox::onEnter() {
  Node::onEnter();
  if (!touchRegistered_) {
    director_.touchDispatcher().add(this, weak_from_this(), kTouchPriority, true);
    touchRegistered_ = true;
  }
}

void EditBox::onExit() {
  // The flag pairs each registration with one removal. Leaving while editing also ends the
  // session, so the delegate still hears of the end.
  if (touchRegistered_) {
    director_.touchDispatcher().remove(this);
    touchRegistered_ = false;
  }
  detachWithIME();
  Node::onExit();
}

void EditBox::visit(DrawContext& dc) {
  if (!isVisible()) return;
  Vec2 a = convertToWorldSpace({0, 0}), b = convertToWorldSpace({contentSize().width, contentSize().height});
  // The two corners can come out swapped under a negative scale; min and abs give a rectangle with
  // a non-negative size either way.
  Rect clip{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
  dc.pushClip(clip);
  Node::visit(dc);
  dc.popClip();
}

std::string EditBox::shows() const { return composition_.empty() ? text_ : text_ + "[" + composition_ + "]"; }

}  // namespace pobbly
