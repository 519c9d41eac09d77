// A one-line text edit box: a nine-slice background, the text (or a placeholder while it is
// empty), the input method's composition shown underlined after the text, and a blinking
// caret while it holds the keyboard focus. It takes the focus when a touch that came down on
// it ends on it (or from attachWithIME), and gives it up when it leaves the screen. Text that is
// typed or composed arrives through the director; the length limit counts characters (code
// points), so ten Chinese characters are ten.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/node.h"
#include "engine/core/text_input.h"
#include "engine/core/touch.h"

namespace pobbly {

class Scale9Sprite;
class TextLabel;

class EditBox : public Node, public TouchHandler, public TextInputTarget {
 public:
  enum class ReturnType { Default, Done, Send, Search, Go };
  // Notifications to the box's delegate, on the main thread.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void editBoxEditingDidBegin(EditBox*) {}
    virtual void editBoxEditingDidEnd(EditBox*) {}
    virtual void editBoxTextChanged(EditBox*, const std::string&) {}
    virtual void editBoxReturn(EditBox*) {}
  };

  static constexpr int kTouchPriority = -127;  // after menus, before layers
  static constexpr float kPadding = 8;
  static constexpr float kCaretWidth = 3;
  // While the box is empty its placeholder starts this far right of the caret, which stands
  // apart from it.
  static constexpr float kCaretGap = 4;
  static constexpr float kCaretBlinkSeconds = 0.5f;

  EditBox(Director& director, Size size, std::shared_ptr<Scale9Sprite> background);
  // A box of the size over the background drawn at that size (none when null). Anchor centre.
  static std::shared_ptr<EditBox> create(Director& director, Size size, std::shared_ptr<Scale9Sprite> background);
  const char* className() const override { return "EditBox"; }

  // Sets the text, cut to the length limit; the delegate is not told.
  void setText(std::string utf8);
  const std::string& text() const { return text_; }
  void setFont(std::string fontName, float fontSize);
  void setFontColor(Color4 color);
  void setPlaceHolder(std::string utf8);
  const std::string& placeHolder() const { return placeholder_; }
  void setPlaceholderFontColor(Color4 color);
  // The caret's colour; the font's until set (a caret in the text's colour can vanish against
  // a dark box).
  void setCaretColor(Color4 color);
  Color4 caretColor() const { return caretColor_ ? *caretColor_ : fontColor_; }
  // Characters at most; 0 (the default) for no limit. A longer text is cut.
  void setMaxLength(int characters);
  int maxLength() const { return maxLength_; }
  void setReturnType(ReturnType type) { returnType_ = type; }
  ReturnType returnType() const { return returnType_; }
  // Not owned: the delegate outlives the box (it is the layer holding it).
  void setDelegate(Delegate* delegate) { delegate_ = delegate; }

  // Takes the keyboard focus (the platform's keyboard or dialog opens), or gives it up.
  void attachWithIME();
  void detachWithIME();
  bool isEditing() const { return editing_; }
  bool isCaretShown() const;

  // --- TextInputTarget: typed text arrives here while it holds the focus ---
  void insertText(std::string_view utf8) override;
  void setComposition(std::string_view utf8) override;
  void deleteBackward() override;
  void returnPressed() override;
  void replaceText(std::string_view utf8) override;
  TextInputRequest textInputRequest() const override;

  bool onTouchBegan(const Touch& touch) override;
  void onTouchEnded(const Touch& touch) override;
  void onEnter() override;
  void onExit() override;
  void visit(DrawContext& dc) override;
  // The text, then the composition in brackets while there is one: "小明[zhang]".
  std::string shows() const override;

  // The labels, for tests and pictures: the text or placeholder, and the composition.
  TextLabel* textLabel() const { return label_.get(); }
  TextLabel* compositionLabel() const { return compositionLabel_.get(); }

 private:
  // Keeps what fits the limit and one line; drops control characters.
  std::string admitted(std::string_view utf8, size_t room) const;
  size_t length() const;
  void changed();
  void layout();
  bool containsWorldPoint(Vec2 p) const;

  std::shared_ptr<Scale9Sprite> background_;
  std::shared_ptr<TextLabel> label_;
  std::shared_ptr<TextLabel> compositionLabel_;
  std::shared_ptr<Node> underline_;
  std::shared_ptr<Node> caret_;
  std::string text_;
  std::string composition_;
  std::string placeholder_;
  std::string fontName_ = "黑体";
  float fontSize_ = 24;
  Color4 fontColor_{255, 255, 255, 255};
  Color4 placeholderColor_{128, 128, 128, 255};
  std::optional<Color4> caretColor_;
  int maxLength_ = 0;
  ReturnType returnType_ = ReturnType::Default;
  Delegate* delegate_ = nullptr;
  bool editing_ = false;
  bool touchRegistered_ = false;
  bool caretOn_ = true;
};

}  // namespace pobbly
