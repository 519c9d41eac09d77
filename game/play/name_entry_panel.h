// The name entry over the result screen as a panel: the name box with its OK button, and the
// name field on the scene's layer. It builds and removes its nodes; what a confirmed name does
// is the game's (its OK action).
#pragma once

#include <functional>

#include "engine/ui/edit_box.h"

namespace pobbly {

class PanelHost;

class NameEntryPanel {
 public:
  NameEntryPanel(PanelHost& host, EditBox::Delegate* delegate, std::function<void()> ok)
      : host_(host), delegate_(delegate), ok_(std::move(ok)) {}

  // The box, the field (holding the keyboard focus, so the player types at once) and OK.
  // Returns the field, a child of the layer.
  EditBox* show();
  // Removes the box and the field with cleanup.
  void close();

 private:
  PanelHost& host_;
  EditBox::Delegate* delegate_;
  std::function<void()> ok_;
};

}  // namespace pobbly
