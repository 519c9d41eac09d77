/*
 * Draws a pause sign over the whole design area in two batches of coloured triangles. The first
 * dims the picture beneath; the second holds a disc and then two bars. The order matters, since
 * later triangles are blended over earlier ones and the bars would vanish under the disc if they
 * came first.
 */
#include "host/desktop/window/pause_sign.h"

#include <cmath>
#include <vector>

#include "engine/render/renderer.h"

namespace pobbly {

namespace {

constexpr Color4 kDim{0, 0, 0, 150};
constexpr Color4 kDisc{255, 255, 255, 230};
constexpr Color4 kBars{60, 60, 70, 255};
constexpr float kDiscRadius = 72;
constexpr float kBarWidth = 22;
constexpr float kBarHeight = 70;
constexpr float kBarGap = 18;
constexpr int kDiscSegments = 48;

// Appends two triangles, a-b-d and a-d-e, which share the diagonal from (x0, y0) to (x1, y1).
void rect(std::vector<Vertex>& v, float x0, float y0, float x1, float y1, Color4 c) {
  Vertex a{{x0, y0}, 0, 0, c}, b{{x1, y0}, 0, 0, c}, d{{x1, y1}, 0, 0, c}, e{{x0, y1}, 0, 0, c};
  v.insert(v.end(), {a, b, d, a, d, e});
}

}  // namespace

void drawPauseSign(Renderer& renderer, Size design) {
  std::vector<Vertex> v;
  rect(v, 0, 0, design.width, design.height, kDim);
  renderer.drawTriangles(0, BlendMode::Alpha, v.data(), v.size());

  v.clear();
  const Vec2 centre{design.width / 2, design.height / 2};
  // Each of the 48 slices spans 7.5 degrees and ends at the angle where the next begins, so the
  // disc closes without gaps.
  for (int i = 0; i < kDiscSegments; ++i) {
    float a0 = 2 * float(M_PI) * i / kDiscSegments, a1 = 2 * float(M_PI) * (i + 1) / kDiscSegments;
    v.push_back({centre, 0, 0, kDisc});
    v.push_back({{centre.x + kDiscRadius * std::cos(a0), centre.y + kDiscRadius * std::sin(a0)}, 0, 0, kDisc});
    v.push_back({{centre.x + kDiscRadius * std::cos(a1), centre.y + kDiscRadius * std::sin(a1)}, 0, 0, kDisc});
  }
  for (float side : {-1.0f, 1.0f}) {
    // With the centre at x = 500, the left bar has inner 491 and outer 469, the right one 509 and
    // 531. The left pair runs backwards, hence the min and max below.
    float inner = centre.x + side * kBarGap / 2, outer = inner + side * kBarWidth;
    rect(v, std::min(inner, outer), centre.y - kBarHeight / 2, std::max(inner, outer), centre.y + kBarHeight / 2,
         kBars);
  }
  renderer.drawTriangles(0, BlendMode::Alpha, v.data(), v.size());
}

}  // namespace pobbly
