// The game's screen drawn by the OpenGL ES 2 renderer matches the SDL software renderer's
// picture of the same moment: the game is booted headless, stepped to its first board (or to
// the main menu's help, cut to its scroll view) and drawn by each. The two sample differently (SDL's software triangles
// snap corners to whole pixels and take the nearest texel; GL filters), so an edge may sit one pixel off and a thin
// line may be lighter. Each pixel is therefore compared with the closest of the other
// picture's pixels around it (both ways), which forgives that and nothing more: a picture two
// pixels off, stretched by 1 % or a tenth darker fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/backend/gles2/egl_offscreen.h"
#include "engine/backend/headless/software_renderer.h"
#include "engine/render/image_io.h"
#include "engine/ui/scroll_view.h"
#include "game/menu/menu_constants.h"
#include "tests/support/scene_driver.h"
#include "tests/support/temp_dir.h"

namespace pobbly {
namespace {

struct Difference {
  double mean = 0;       // of each pixel's difference
  double overShare = 0;  // share of pixels differing by more than kOver
  double farShare = 0;   // share of pixels differing by more than kFar
  int largest = 0;
  static constexpr int kOver = 64;
  static constexpr int kFar = 96;

  bool small() const { return mean < 4.5 && overShare < 0.01 && farShare < 0.002; }
  std::string describe() const {
    return "mean " + std::to_string(mean) + ", over " + std::to_string(kOver) + ": " + std::to_string(overShare * 100) +
           " %, over " + std::to_string(kFar) + ": " + std::to_string(farShare * 100) + " %, largest " +
           std::to_string(largest);
  }
};

// The largest channel difference between a's pixel and the closest pixel of b within one
// pixel of it.
int closest(const Image& a, const Image& b, int x, int y) {
  const uint8_t* p = &a.rgba[(size_t(y) * a.width + x) * 4];
  int best = 255;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int bx = std::clamp(x + dx, 0, b.width - 1), by = std::clamp(y + dy, 0, b.height - 1);
      const uint8_t* q = &b.rgba[(size_t(by) * b.width + bx) * 4];
      int worst = 0;
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(p[c]) - int(q[c])));
      best = std::min(best, worst);
    }
  }
  return best;
}

Difference compare(const Image& a, const Image& b) {
  Difference d;
  size_t over = 0, far = 0;
  double sum = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const int diff = std::max(closest(a, b, x, y), closest(b, a, x, y));
      sum += diff;
      over += diff > Difference::kOver;
      far += diff > Difference::kFar;
      d.largest = std::max(d.largest, diff);
    }
  }
  const double pixels = double(a.width) * a.height;
  d.mean = sum / pixels;
  d.overShare = double(over) / pixels;
  d.farShare = double(far) / pixels;
  return d;
}

// Both pictures and their difference, for looking at when the comparison fails.
// They go to a folder of this run's own, made at the first failure, so two runs side by side
// never write over each other's pictures.
std::string keepPictures(const std::string& name, const Image& sdl, const Image& gl) {
  static const std::filesystem::path dir = makeFolderOfItsOwn("pobbly-gles2-screen");
  Image diff = sdl;
  for (size_t i = 0; i + 3 < diff.rgba.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(sdl.rgba[i + c]) - int(gl.rgba[i + c])));
    diff.rgba[i] = diff.rgba[i + 1] = diff.rgba[i + 2] = uint8_t(std::min(255, worst * 4));
    diff.rgba[i + 3] = 255;
  }
  savePng(sdl, (dir / (name + "-sdl.png")).string());
  savePng(gl, (dir / (name + "-gles2.png")).string());
  savePng(diff, (dir / (name + "-diff.png")).string());
  return dir.string();
}

// Draws the director's current frame into both and returns the two pictures.
struct Pictures {
  Image sdl, gl;
};
Pictures drawBoth(Director& d, SoftwareRenderTarget& sdl, EglOffscreenTarget& gl, Size glDesign) {
  Pictures p;
  sdl.renderer().setViewport(d.designSize(), sdl.width(), sdl.height());
  d.draw(sdl.renderer());
  gl.makeCurrent();
  gl.renderer().setViewport(glDesign, gl.width(), gl.height());
  d.draw(gl.renderer());
  EXPECT_TRUE(sdl.renderer().readPixels(p.sdl));
  EXPECT_TRUE(gl.renderer().readPixels(p.gl));
  return p;
}

TEST(Gles2Screen, FirstBoardMatchesTheSdlRenderer) {
  struct Case {
    const char* name;
    int width, height;
  };
  // The design size, a larger phone of the same shape, and a squatter screen stretched by
  // exact fit.
  const Case cases[] = {{"design", 480, 854}, {"phone", 720, 1280}, {"squat", 600, 800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    auto gl = EglOffscreenTarget::create(c.width, c.height, &why);
    if (!gl) GTEST_SKIP() << "no OpenGL ES 2 context: " << why;
    SoftwareRenderTarget sdl(c.width, c.height);
    ASSERT_TRUE(sdl.valid());

    test::SceneDriver driver;
    driver.startPlaying();
    ASSERT_NE(driver.game(), nullptr);
    ASSERT_FALSE(driver.boardText().empty()) << "no board in play";
    Director& d = driver.director();

    Pictures p = drawBoth(d, sdl, *gl, d.designSize());
    ASSERT_EQ(p.sdl.width, p.gl.width);
    ASSERT_EQ(p.sdl.height, p.gl.height);
    const Difference diff = compare(p.sdl, p.gl);
    RecordProperty(c.name, diff.describe());
    EXPECT_TRUE(diff.small()) << diff.describe() << "; pictures in " << keepPictures(c.name, p.sdl, p.gl);

    // The comparison is not so forgiving that a mapping 1 % off would pass.
    Pictures off = drawBoth(d, sdl, *gl, {d.designSize().width * 1.01f, d.designSize().height});
    const Difference stretched = compare(off.sdl, off.gl);
    RecordProperty(std::string(c.name) + "_stretched", stretched.describe());
    EXPECT_FALSE(stretched.small()) << "a stretched picture passed: " << stretched.describe();
  }
}

TEST(Gles2Screen, HelpScrolledInTheMenuIsCutToItsViewLikeTheSdlRenderer) {
  std::string why;
  auto gl = EglOffscreenTarget::create(480, 854, &why);
  if (!gl) GTEST_SKIP() << "no OpenGL ES 2 context: " << why;
  SoftwareRenderTarget sdl(480, 854);
  ASSERT_TRUE(sdl.valid());

  test::SceneDriver driver;
  driver.boot();
  ASSERT_TRUE(driver.waitFor<MainActivity>());
  MainActivity* menu = driver.layer<MainActivity>();
  menu->ShezhiCallback();
  driver.advance(0.3);
  menu->HelpCallback();
  // Scrolled part of the way, so that the picture runs past both edges of the view.
  driver.fingerDown({240, 300});
  for (int i = 1; i <= 10; ++i) driver.fingerMove({240.0f, 300.0f + 25 * i});
  driver.frames(10);
  driver.fingerUp({240, 550});
  Director& d = driver.director();

  Pictures p = drawBoth(d, sdl, *gl, d.designSize());
  const Difference diff = compare(p.sdl, p.gl);
  RecordProperty("help", diff.describe());
  EXPECT_TRUE(diff.small()) << diff.describe() << "; pictures in " << keepPictures("help", p.sdl, p.gl);

  // Without the cut the picture spills over the frame and the menu: the pictures differ.
  auto* view = dynamic_cast<ScrollView*>(menu->getChildByTag(menu::kTagHelpView));
  ASSERT_NE(view, nullptr);
  Pictures clipped = p;
  view->setClippingToBounds(false);
  Pictures spilled = drawBoth(d, sdl, *gl, d.designSize());
  EXPECT_FALSE(compare(clipped.gl, spilled.gl).small()) << "the GL picture was cut by the view";
}

}  // namespace
}  // namespace pobbly
