// The quit prompt: the panel that asks whether to leave the game, with a tick that says whether
// to save it. It is made at its first opening and then waits off screen, so the tick's state
// carries over from one opening to the next.
#pragma once

#include <memory>

namespace pobbly {

class Node;
class PanelHost;

class QuitPromptPanel {
 public:
  explicit QuitPromptPanel(PanelHost& host) : host_(host) {}

  // Pauses play under the prompt and slides it in (making it the first time).
  void open();
  // Leaves the game: with the tick, saving it; without, giving up any saved game as well.
  void yes();
  // Closes the prompt and play goes on.
  void no();
  // Sets or clears the tick.
  void toggleSave();
  bool saveTicked() const;
  // The prompt once made (on screen or waiting off it).
  Node* prompt() const;

 private:
  void build();
  void showTick(Node& prompt);

  PanelHost& host_;
  std::weak_ptr<Node> prompt_;
};

}  // namespace pobbly
