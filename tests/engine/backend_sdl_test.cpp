// The window backend on SDL's dummy video driver: events pushed into SDL's queue come out as
// director input and lifecycle calls, the loop's ways out, and its pictures.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backend/screenshot_path.h"
#include "engine/backend/sdl/sdl_backend.h"
#include "engine/core/application.h"
#include "engine/ui/edit_box.h"
#include "tests/support/test_world.h"
#include "tests/support/temp_dir.h"

namespace pobbly {
namespace {

using test::TestWorld;

// Feeds made-up SDL events to the window backend and checks what reaches the game. The fixture
// puts a recording layer into a running scene, opens a small window and offers helpers that push
// events carrying that window's id. A test fills the queue first and then calls run(), which
// handles the events and steps until a step limit, a quit or the director's end stops it. Tests
// that need other options or a second run build their own world and backend, because run() leaves
// the director ended.
TEST(ScreenshotPath, NumbersThePatternOrTheNameBeforeItsExtension) {
  struct Case {
    const char* pattern;
    uint64_t index;
    const char* want;
  };
  // The number in the pattern is a minimum width, so 12345 keeps its five digits under %02d. A
  // name without a pattern gets an underscore and six digits.
  const Case cases[] = {
      {"shot-%d.png", 7, "shot-7.png"},
      {"out/shot-%04d.png", 12, "out/shot-0012.png"},
      {"shot-%02d.png", 12345, "shot-12345.png"},
      {"100%-%d.png", 3, "100%-3.png"},  // a lone % is kept
      {"board.png", 3, "board_000003.png"},
      {"a.b/board", 3, "a.b/board_000003"},  // a dot in a folder is not an extension
      {"board", 42, "board_000042"},
  };
  for (const Case& c : cases) EXPECT_EQ(screenshotPath(c.pattern, c.index), c.want) << c.pattern;
}

struct CountingApplication : Application {
  bool applicationDidFinishLaunching() override {
    ++launched;
    return true;
  }
  void applicationDidEnterBackground() override { ++backgrounds; }
  void applicationWillEnterForeground() override { ++foregrounds; }
  void applicationWillTerminate() override {
    ++terminations;
    // Noted during the call, because by the time run() returns the director has ended either way.
    // Tests that leave director null skip the check.
    if (director) endedBeforeTermination = director->hasEnded();
  }
  int launched = 0, backgrounds = 0, foregrounds = 0, terminations = 0;
  Director* director = nullptr;
  bool endedBeforeTermination = false;
};

// One entry of the recorded input, in order of arrival. Back keys carry id 0 and a zero position,
// so their place is not compared.
struct Seen {
  char kind;  // B began, M moved, E ended, C cancelled, K back key
  int id;
  Vec2 at;
};

class RecordingLayer : public Layer {
 public:
  explicit RecordingLayer(Director& d) : Layer(d) {}
  // The comma logs the touch first and then answers true, which claims it for this layer.
  bool onTouchBegan(const Touch& t) override { return log(t, 'B'), true; }
  void onTouchMoved(const Touch& t) override { log(t, 'M'); }
  void onTouchEnded(const Touch& t) override { log(t, 'E'); }
  void onTouchCancelled(const Touch& t) override { log(t, 'C'); }
  void onBackKey() override { seen.push_back({'K', 0, {}}); }
  std::vector<Seen> seen;

 private:
  void log(const Touch& t, char kind) { seen.push_back({kind, t.id, t.location}); }
};

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a driver already chosen in the environment; the dummy one is only
    // the default.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    auto scene = Scene::create(w.d());
    layer = makeNode<RecordingLayer>(w.d());
    layer->setTouchEnabled(true);
    layer->setKeypadEnabled(true);
    scene->addChild(layer);
    // The scene is running before the backend exists, so the first events handled already find the
    // layer.
    w.d().runWithScene(scene);
    SdlBackendOptions options;
    options.width = 100;  // window points; the dummy driver's frame has as many pixels
    options.height = 200;
    options.vsync = false;
    backend = std::make_unique<SdlBackend>(w.d(), options);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
    // backend that failed to open.
    ASSERT_TRUE(backend->ok()) << backend->error();
    window = SDL_GetWindowID(backend->window());
  }

  // SDL copies the event into its queue, so callers may pass a local one. A result of 0 means an
  // event filter dropped it, which would quietly weaken the test, so exactly 1 is required.
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      // The button mask says left is held even for moves made with no press. The backend must
      // therefore go by the presses it has seen, or the stray move in the first event test would
      // become a touch.
      e.motion = {type, 0, window, which, SDL_BUTTON_LMASK, x, y, 0, 0};
    } else {
      e.button.type = type;
      e.button.windowID = window;
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x;
      e.button.y = y;
    }
    push(e);
  }
  // SDL gives finger positions as fractions of the window from 0 to 1, unlike the mouse, which
  // uses window points: 0.25 across a width of 100 is the point 25.
  void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.windowID = window;
    push(e);
  }
  // The repeat flag marks what SDL sends while a key is held; the back key ignores such events,
  // but Backspace in a text field acts on them.
  void key(SDL_Scancode code, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.windowID = window;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = code;
    push(e);
  }
  void windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = what;
    push(e);
  }
  // SDL's own window events from creating the window are not part of the test.
  void drainQueue() {
    // Pumping comes first, so events the driver still holds enter the queue and are flushed too,
    // rather than turning up during run().
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // Members are destroyed in reverse order, so the backend goes before the world whose director it
  // was given.
  TestWorld w;
  std::shared_ptr<RecordingLayer> layer;
  std::unique_ptr<SdlBackend> backend;
  CountingApplication app;
  // Stamped on the events by the helpers above; a test with its own backend must set it to that
  // window's id.
  Uint32 window = 0;
};

// The whole sequence is queued before run() starts. It mixes events that must come through with
// near misses that must not: a move without a press, mouse events SDL made from a touch, an
// unknown finger, a key repeat and a letter. Losing focus and then being minimised counts as one
// trip to the background, and so does the way back.
TEST_F(SdlBackendTest, EventsBecomeDesignPointTouchesBackKeysAndLifecycleCalls) {
  EXPECT_EQ(w.d().view().frameWidth(), 100);
  EXPECT_EQ(w.d().view().frameHeight(), 200);
  drainQueue();
  mouse(SDL_MOUSEBUTTONDOWN, 50, 50);
  mouse(SDL_MOUSEMOTION, 60, 100);
  mouse(SDL_MOUSEBUTTONUP, 60, 100);
  mouse(SDL_MOUSEMOTION, 70, 100);                        // no button down: no touch
  mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID);  // made by SDL from a touch
  mouse(SDL_MOUSEBUTTONUP, 10, 10, SDL_TOUCH_MOUSEID);
  finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f);
  finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f);
  finger(SDL_FINGERUP, 77, 0.5f, 0.5f);
  finger(SDL_FINGERMOTION, 99, 0.5f, 0.5f);  // a finger never put down
  key(SDL_SCANCODE_ESCAPE);
  key(SDL_SCANCODE_ESCAPE, true);  // key repeat
  key(SDL_SCANCODE_A);
  key(SDL_SCANCODE_BACKSPACE);
  key(SDL_SCANCODE_AC_BACK);
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  windowEvent(SDL_WINDOWEVENT_MINIMIZED);  // already in the background
  windowEvent(SDL_WINDOWEVENT_RESTORED);
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);  // already in the foreground
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);

  backend->stopAfterSteps(3);
  EXPECT_EQ(backend->run(app), 0);
  EXPECT_EQ(app.launched, 1);
  EXPECT_EQ(app.backgrounds, 1);
  EXPECT_EQ(app.foregrounds, 1);
  EXPECT_EQ(backend->stepsRun(), 3u);
  EXPECT_TRUE(w.d().hasEnded());

  // The window keeps the design's proportion: 100 x 200 pixels hold a 100 x 178 picture
  // between bars of 11 pixels, so x * 4.8 and 854 - (y - 11) * 854 / 178.
  struct Want {
    char kind;
    int id;
    float x, y;
  };
  // The finger with SDL id 77 gets touch id 1, as the mouse has 0. Its start is 0.25 * 100 = 25
  // across, times 4.8 = 120, and 0.75 * 200 = 150 down, giving 854 - 139 * 854 / 178 = 187.11. The
  // three back keys are the first Escape, Backspace and AC_BACK.
  const std::vector<Want> want = {
      {'B', 0, 240, 666.89f}, {'M', 0, 288, 427}, {'E', 0, 288, 427}, {'B', 1, 120, 187.11f}, {'M', 1, 240, 427},
      {'E', 1, 240, 427},     {'K', 0, 0, 0},     {'K', 0, 0, 0},     {'K', 0, 0, 0},
  };
  ASSERT_EQ(layer->seen.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layer->seen[i].kind, want[i].kind);
    EXPECT_EQ(layer->seen[i].id, want[i].id);
    if (want[i].kind == 'K') continue;
    EXPECT_NEAR(layer->seen[i].at.x, want[i].x, 0.01);
    EXPECT_NEAR(layer->seen[i].at.y, want[i].y, 0.01);
  }
}

TEST_F(SdlBackendTest, WhileAFieldHasTheFocusTextReachesItAndBackspaceDeletesInsteadOfGoingBack) {
  auto box = EditBox::create(w.d(), {200, 50}, nullptr);
  layer->addChild(box);
  // Taking the focus must switch on SDL's text input, without which SDL sends no text events.
  box->attachWithIME();
  EXPECT_TRUE(SDL_IsTextInputActive()) << "the keyboard is on while a field has the focus";
  drainQueue();
  // The text is copied into the event's fixed array; snprintf bounds the copy and ends it with a
  // zero.
  auto text = [&](Uint32 type, const char* utf8) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_TEXTINPUT) {
      e.text.windowID = window;
      std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
    } else {
      e.edit.windowID = window;
      std::snprintf(e.edit.text, sizeof e.edit.text, "%s", utf8);
    }
    push(e);
  };
  // Composed text is not part of the field until it is committed, so "li" adds nothing. The field
  // grows to 小明李, two backspaces remove one whole character each, though each takes three bytes,
  // and "Bo" then gives 小Bo.
  text(SDL_TEXTINPUT, "小明");
  text(SDL_TEXTEDITING, "li");
  text(SDL_TEXTEDITING, "");
  text(SDL_TEXTINPUT, "李");
  key(SDL_SCANCODE_BACKSPACE);
  key(SDL_SCANCODE_BACKSPACE, true);  // held down: it deletes again
  text(SDL_TEXTINPUT, "Bo");
  key(SDL_SCANCODE_ESCAPE);  // still the back key
  backend->stopAfterSteps(2);
  EXPECT_EQ(backend->run(app), 0);
  EXPECT_EQ(box->text(), "小Bo");
  // The one entry is Escape's: had a Backspace also gone back, there would be more.
  ASSERT_EQ(layer->seen.size(), 1u);
  EXPECT_EQ(layer->seen[0].kind, 'K');
}

TEST_F(SdlBackendTest, TheKeyboardGoesWithTheFocus) {
  EXPECT_FALSE(SDL_IsTextInputActive()) << "no field, no text input";
  auto box = EditBox::create(w.d(), {200, 50}, nullptr);
  layer->addChild(box);
  box->attachWithIME();
  EXPECT_TRUE(SDL_IsTextInputActive());
  // The field is removed while it still has the focus; text input must stop with it, or the
  // keyboard would stay on for a field no longer shown.
  box->removeFromParent();
  EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(SdlBackendTest, GoingToTheBackgroundCancelsPressesInProgress) {
  drainQueue();
  mouse(SDL_MOUSEBUTTONDOWN, 50, 50);
  finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
  windowEvent(SDL_WINDOWEVENT_MINIMIZED);
  mouse(SDL_MOUSEBUTTONUP, 50, 50);  // the press was cancelled: this lift is not a touch
  finger(SDL_FINGERUP, 5, 0.5f, 0.5f);
  backend->stopAfterSteps(2);
  backend->run(app);
  EXPECT_EQ(app.backgrounds, 1);
  std::string kinds;
  for (const Seen& s : layer->seen) kinds += s.kind;
  // Both presses begin and both are cancelled, and the two lifts that come later add nothing. A
  // game thus sees one ending for each press.
  EXPECT_EQ(kinds, "BBCC");
}

TEST_F(SdlBackendTest, ClosingTheWindowLetsTheApplicationKeepItsGameThenEndsTheDirector) {
  for (bool viaWindowEvent : {false, true}) {
    SCOPED_TRACE(viaWindowEvent);
    // Each round needs a fresh world, since the first one leaves its director ended.
    TestWorld world;
    SdlBackendOptions options;
    options.width = 60;
    options.height = 100;
    SdlBackend b(world.d(), options);
    ASSERT_TRUE(b.ok());
    if (viaWindowEvent) {
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      e.window.windowID = SDL_GetWindowID(b.window());
      e.window.event = SDL_WINDOWEVENT_CLOSE;
      SDL_PushEvent(&e);
    } else {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
    }
    CountingApplication a;
    a.director = &world.d();
    EXPECT_EQ(b.run(a), 0);
    EXPECT_TRUE(world.d().hasEnded());
    // The close is handled before any step runs, so the game is not advanced once the player has
    // asked to leave.
    EXPECT_EQ(b.stepsRun(), 0u);
    EXPECT_EQ(a.terminations, 1);
    EXPECT_FALSE(a.endedBeforeTermination) << "the world still stands while the game saves";
  }
}

// What the first frame does not need waits for it: the call comes once, after the first frame
// was drawn and before the second.
TEST_F(SdlBackendTest, AfterTheFirstFrameIsCalledOnceWhenItIsShown) {
  // The inherited constructors let makeNode build this node from the director alone.
  struct CountingNode : Node {
    using Node::Node;
    void draw(DrawContext&) override { ++draws; }
    int draws = 0;
  };
  TestWorld world;
  auto scene = Scene::create(world.d());
  auto counter = makeNode<CountingNode>(world.d());
  scene->addChild(counter);
  world.d().runWithScene(scene);
  std::vector<int> drawsAtCall;
  SdlBackendOptions options;
  options.width = 60;
  options.height = 100;
  options.vsync = false;
  // Records how many draws had happened at each call. The expected list {1} proves both halves at
  // once: a single entry means one call, and its value places the call after the first draw and
  // before the second.
  options.afterFirstFrame = [&] { drawsAtCall.push_back(counter->draws); };
  SdlBackend b(world.d(), options);
  ASSERT_TRUE(b.ok()) << b.error();
  b.stopAfterSteps(4);
  CountingApplication a;
  EXPECT_EQ(b.run(a), 0);
  // With only one frame drawn, a callback made after each frame would look the same as one made
  // once, so a second draw is required.
  EXPECT_GE(counter->draws, 2);
  EXPECT_EQ(drawsAtCall, std::vector<int>{1});
}

// A host that shows a recorded game: its step replaces the director's, its filter keeps the
// events it takes from the game, and its overlay is drawn over every frame.
TEST_F(SdlBackendTest, AHostsStepFilterAndOverlayTakeTheDirectorsPlace) {
  TestWorld world;
  auto scene = Scene::create(world.d());
  auto seen = makeNode<RecordingLayer>(world.d());
  seen->setTouchEnabled(true);
  seen->setKeypadEnabled(true);
  scene->addChild(seen);
  world.d().runWithScene(scene);
  int steps = 0, overlays = 0;
  std::vector<Uint32> filtered;
  SdlBackendOptions options;
  options.width = 60;
  options.height = 100;
  options.vsync = false;
  // Two director steps for each host step, so the count tells them apart: three host steps give
  // frame index 6, while a director step added by the backend would push it higher.
  options.step = [&] {
    ++steps;
    world.d().step();
    world.d().step();
  };
  options.eventFilter = [&](const SDL_Event& e) {
    // False hands the event on to the backend's own handling; only the presses and keys are taken
    // here.
    if (e.type != SDL_MOUSEBUTTONDOWN && e.type != SDL_KEYDOWN) return false;
    filtered.push_back(e.type);
    return true;
  };
  options.overlay = [&](Renderer&) { ++overlays; };
  SdlBackend b(world.d(), options);
  ASSERT_TRUE(b.ok()) << b.error();
  // The helpers must now address this backend's window and not the fixture's. The queue is drained
  // after that, because opening the second window queues events of its own.
  window = SDL_GetWindowID(b.window());
  drainQueue();
  mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  key(SDL_SCANCODE_ESCAPE);
  b.stopAfterSteps(3);
  CountingApplication a;
  EXPECT_EQ(b.run(a), 0);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(world.d().frameIndex(), 6u);
  EXPECT_EQ(filtered, (std::vector<Uint32>{SDL_MOUSEBUTTONDOWN, SDL_KEYDOWN}));
  EXPECT_TRUE(seen->seen.empty()) << "nothing the filter took reached the game";
  // At least one is all that is asked, as the number of frames drawn in three steps is not fixed
  // by this test.
  EXPECT_GE(overlays, 1);
}

TEST_F(SdlBackendTest, AnEndTheGameAskedForIsNoTermination) {
  TestWorld world;
  SdlBackendOptions options;
  options.width = 60;
  options.height = 100;
  SdlBackend b(world.d(), options);
  ASSERT_TRUE(b.ok());
  // The game ends itself from inside a frame, so run() stops with no request from outside. The
  // termination call belongs to a closed window or a quit and must not come here.
  world.d().addFrameHook([&] { world.d().end(); });
  CountingApplication a;
  EXPECT_EQ(b.run(a), 0);
  EXPECT_EQ(a.terminations, 0);
}

TEST_F(SdlBackendTest, WritesPeriodicAndFinalPicturesAtTheWindowsPixelSize) {
  TempDir temp;
  const std::filesystem::path& dir = temp.path;
  // Numbering starts at 1, so the pattern's first file is shot-01.png, the one opened below.
  backend->screenshotEvery(2.0 / 60, (dir / "shot-%02d.png").string());
  backend->screenshotAtEnd((dir / "end.png").string());
  backend->stopAfterSteps(6);
  ASSERT_EQ(backend->run(app), 0);
  EXPECT_GE(backend->shotsWritten(), 2);  // at least one periodic one and the final one
  for (const char* name : {"shot-01.png", "end.png"}) {
    SDL_Surface* s = IMG_Load((dir / name).string().c_str());
    ASSERT_NE(s, nullptr) << name << ": " << IMG_GetError();
    EXPECT_EQ(s->w, 100);
    EXPECT_EQ(s->h, 200);
    SDL_FreeSurface(s);
  }
}

}  // namespace
}  // namespace pobbly

namespace pobbly {
namespace {

// A press that arrives without the focus must begin a touch, and the focus coming back before the
// lift must not cancel it, which gives the first "BE". The second loss of focus happens with
// nothing pressed, so it adds no "C", and the press after the return gives the second "BE".
TEST_F(SdlBackendTest, TheFirstClickOnAWindowWithoutTheFocusReachesTheGame) {
  drainQueue();
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  // The window manager may deliver the press before or after the focus: both reach the game.
  mouse(SDL_MOUSEBUTTONDOWN, 50, 100);
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  mouse(SDL_MOUSEBUTTONUP, 50, 100);
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  mouse(SDL_MOUSEBUTTONDOWN, 50, 100);
  mouse(SDL_MOUSEBUTTONUP, 50, 100);
  backend->stopAfterSteps(3);
  backend->run(app);
  std::string kinds;
  for (const Seen& s : layer->seen) kinds += s.kind;
  EXPECT_EQ(kinds, "BEBE");
}

TEST_F(SdlBackendTest, WhilePausedWithoutTheFocusTheLastFrameIsDrawnUnderTheOverlay) {
  TestWorld world;
  std::vector<Size> overlays;
  SdlBackendOptions options;
  options.width = 60;
  options.height = 100;
  options.softwareRenderer = true;
  options.pausedOverlay = [&](Renderer&, Size design) { overlays.push_back(design); };
  SdlBackend b(world.d(), options);
  ASSERT_TRUE(b.ok());
  // Pauses and resumes the director in place of counting. Its pointer d must be set to the world
  // about to run, as the callbacks use it unchecked.
  struct PausingApplication : CountingApplication {
    Director* d = nullptr;
    void applicationDidEnterBackground() override { d->pause(); }
    void applicationWillEnterForeground() override { d->resume(); }
  } a;
  a.d = &world.d();
  b.stopAfterSteps(2);
  EXPECT_EQ(b.run(a), 0);
  EXPECT_TRUE(overlays.empty()) << "in the foreground the game draws alone";

  // The first director has ended, so the paused case gets a world of its own. The options are
  // reused, so this backend adds to the same list, still empty at this point.
  TestWorld paused;
  int loops = 0;
  // The first two calls answer false and the third true, which leaves room for the paused frame to
  // be drawn before the loop ends. A step limit would not be reached.
  options.quitRequested = [&] { return ++loops > 2; };  // steps do not run while paused
  SdlBackend c(paused.d(), options);
  ASSERT_TRUE(c.ok());
  a.d = &paused.d();
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(c.window());
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  EXPECT_EQ(c.run(a), 0);
  ASSERT_FALSE(overlays.empty()) << "the paused frame is drawn once more, with the sign";
  // The overlay is given the design size, not the window's 60 x 100, so it can lay itself out in
  // design points.
  EXPECT_EQ(overlays.front(), (Size{480, 854}));
}

TEST_F(SdlBackendTest, F11SwitchesFullscreenAndBackToTheSizeBefore) {
  ASSERT_FALSE(backend->fullscreen());
  EXPECT_EQ(backend->windowedWidth(), 100);
  EXPECT_EQ(backend->windowedHeight(), 200);
  drainQueue();
  key(SDL_SCANCODE_F11);
  // The key waits in the queue until run() handles it; the way back is a direct call after the
  // loop, which works because the window lives as long as the backend.
  backend->stopAfterSteps(2);
  backend->run(app);
  EXPECT_TRUE(backend->fullscreen());
  EXPECT_TRUE(SDL_GetWindowFlags(backend->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  backend->toggleFullscreen();
  EXPECT_FALSE(backend->fullscreen());
  // These hide the fixture's world w for the rest of the test.
  int w = 0, h = 0;
  SDL_GetWindowSize(backend->window(), &w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(backend->windowedWidth(), 100) << "the size kept for the next start is the one out of fullscreen";
}

}  // namespace
}  // namespace pobbly
