// A renderer in front of one that keeps its output's pixels from frame to frame (SDL's software
// renderer): it records each frame's drawing and hands the renderer behind it only what changed
// since the frame before. A frame that draws the same as the last one draws nothing and needs no
// present; one that differs draws again only inside the rectangle around what changed (old and
// new places), over the backdrop's colour. On an idle screen, or one where a bird crosses the
// sky, that is all but nothing of a frame's cost. Anything it cannot follow (a target texture, a
// clear in the frame, another viewport, a texture destroyed) draws the whole frame.
#pragma once

#include <optional>
#include <vector>

#include "engine/render/renderer.h"

namespace pobbly {

class DamageRenderer : public Renderer {
 public:
  explicit DamageRenderer(Renderer& inner) : inner_(inner) {}

  // The next frame is drawn whole (the window was exposed, resized or its surface lost).
  void invalidate() { whole_ = true; }
  // Whether the last frame drew anything, so that it needs presenting.
  bool drewLastFrame() const { return drew_; }
  // The rectangle (design points) the last frame drew inside; nullopt when it drew it whole
  // or drew nothing.
  const std::optional<Rect>& lastDamage() const { return damage_; }

  using Renderer::setViewport;
  void setViewport(const Viewport& viewport) override;
  TextureHandle createTexture(const Image& image) override { return inner_.createTexture(image); }
  void destroyTexture(TextureHandle texture) override;
  TextureHandle createTargetTexture() override { return inner_.createTargetTexture(); }
  void setTarget(TextureHandle target) override;
  void beginFrame(Color4 clear) override;
  void clear(Color4 color) override;
  void setClip(const Rect* clip) override;
  void drawTriangles(TextureHandle texture, BlendMode blend, const Vertex* vertices, size_t count) override;
  void endFrame() override;
  bool readPixels(Image& out) override { return inner_.readPixels(out); }

 private:
  struct Command {
    bool isClip = false;
    bool clipOn = false;  // a clip: on (clip) or off
    Rect clip;
    TextureHandle texture = 0;  // a draw
    BlendMode blend = BlendMode::Alpha;
    std::vector<Vertex> vertices;
    bool operator==(const Command& o) const;
    Rect bounds() const;  // a draw's
  };
  // The rectangle around what differs between the two frames; nullopt for none, and `whole`
  // set when the frames cannot be compared.
  std::optional<Rect> difference(const std::vector<Command>& a, const std::vector<Command>& b, bool& whole) const;
  void replay(const std::optional<Rect>& within);

  Renderer& inner_;
  Viewport viewport_{};
  bool haveViewport_ = false;
  Color4 clear_{};
  std::vector<Command> frame_, last_;
  bool whole_ = true;  // the next frame is drawn whole
  bool drew_ = false;
  std::optional<Rect> damage_;
};

}  // namespace pobbly
