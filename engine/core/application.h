// The application object that a host starts. The backend calls these at the moments named.
#pragma once

#include <string>
#include <vector>

namespace pobbly {

class Application {
 public:
  virtual ~Application() = default;
  // Once, when the engine has started the application.
  virtual bool applicationDidFinishLaunching() = 0;
  // Each time the host application goes to the background.
  virtual void applicationDidEnterBackground() = 0;
  // Each time it comes back.
  virtual void applicationWillEnterForeground() = 0;
  // Once, when the host ends the application on its own (the window closed, a signal), before
  // the world is taken down: the last moment to keep what is in play.
  virtual void applicationWillTerminate() {}
  // The pictures (asset paths) the first screen shows, which a host may start decoding before
  // the launch (TextureCache::decodeAhead); none by default.
  virtual std::vector<std::string> firstScreenPictures() const { return {}; }
};

}  // namespace pobbly
