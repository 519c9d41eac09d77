// The test program's own defaults, set before any test runs: SDL's dummy drivers unless the
// caller chose others (a test that needs a real display sets its own), and LeakSanitizer's
// suppressions of the leaks inside system libraries (tests/lsan.supp), which LeakSanitizer reads
// from this hook as it starts.
#include <cstdlib>

extern "C" const char* __lsan_default_options() { return "suppressions=" POBBLY_SOURCE_DIR "/tests/lsan.supp"; }

namespace {

const bool kDummyDrivers = [] {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  return true;
}();

}  // namespace
