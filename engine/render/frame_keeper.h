// What a renderer's readPixels serves: the last finished frame. A renderer that keeps frames
// copies each one at its end, and serves the copy at any later time, through presents and
// buffer swaps and while the next frame is drawn; one that does not reads its output as it
// stands, which holds the finished frame only from its end until it is shown. Both renderers
// (SDL and OpenGL ES 2) keep their frames through this one piece; each brings only how its
// output is read.
#pragma once

#include <utility>

#include "engine/render/renderer.h"

namespace pobbly {

class FrameKeeper {
 public:
  explicit FrameKeeper(bool keep) : keep_(keep) {}

  // From the next finished frame on (a copy each frame), or no longer.
  void setKeep(bool keep) { keep_ = keep; }
  bool keeps() const { return keep_; }

  // A frame begins: the output holds no finished frame until its end.
  void begun() { finished_ = false; }
  // The frame ended; readOutput(Image&) reads the output, false when it cannot. A frame that
  // cannot be read leaves the copy of the one before.
  template <class ReadOutput>
  void ended(ReadOutput&& readOutput) {
    finished_ = true;
    if (!keep_) return;
    Image copy;
    if (readOutput(copy)) last_ = std::move(copy);
  }
  // The output was shown (presented, swapped): what it holds now is undefined.
  void shown() {
    if (!keep_) finished_ = false;
  }
  // The output and every copy are gone (a lost drawing context).
  void forget() {
    finished_ = false;
    last_ = Image{};
  }

  // The last finished frame into `out`; false, `out` untouched, when there is none.
  template <class ReadOutput>
  bool read(Image& out, ReadOutput&& readOutput) const {
    if (keep_) {
      if (last_.empty()) return false;
      out = last_;
      return true;
    }
    return finished_ && readOutput(out);
  }

 private:
  bool keep_;
  bool finished_ = false;
  Image last_;
};

}  // namespace pobbly
