// The result panel at the end of a game: it slides in over a shade with the final and the best
// score and offers to play again, go back or share.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace pobbly {

class Node;
class PanelHost;

class ResultPanel {
 public:
  struct Actions {
    std::function<void()> playAgain, backMain, sendToFriends, sendToMoments;
  };
  ResultPanel(PanelHost& host, Actions actions) : host_(host), actions_(std::move(actions)) {}

  // The shade and the panel with its buttons and captions; the panel slides in from the right.
  void show();
  // The final score and the best score on the panel.
  void showScores(int32_t finalScore, int32_t best);
  // The panel while it is shown.
  Node* node() const { return panel_.lock().get(); }

 private:
  PanelHost& host_;
  Actions actions_;
  std::weak_ptr<Node> panel_;
};

}  // namespace pobbly
