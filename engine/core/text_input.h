// Text entry. One node at a time holds the keyboard focus: the director hands it the typed
// text, the input method's composition, Backspace and the return key, queued like touches and
// taken at the start of a step. The platform shows its keyboard or dialog while some node
// holds the focus (the director tells the backend through its text input listener).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/geometry.h"

namespace pobbly {

// What a platform needs to offer text entry for the focused field.
struct TextInputRequest {
  std::string text;         // the text so far
  std::string placeholder;  // shown while it is empty
  int maxLength = 0;        // characters (code points); 0: no limit
  Rect area;                // the field on screen, design points (candidate windows go below it)
};

class TextInputTarget {
 public:
  virtual ~TextInputTarget() = default;
  // Committed text, typed or chosen in the input method.
  virtual void insertText(std::string_view utf8) = 0;
  // The input method's text still being composed; empty when the composition ends.
  virtual void setComposition(std::string_view utf8) = 0;
  // Backspace: the last character goes.
  virtual void deleteBackward() = 0;
  virtual void returnPressed() = 0;
  // The whole text at once, as a platform dialog gives it back.
  virtual void replaceText(std::string_view utf8) = 0;
  virtual TextInputRequest textInputRequest() const = 0;
};

}  // namespace pobbly
