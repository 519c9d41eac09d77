// The process's one game. The JNI entry points are process-wide by nature (the VM calls plain
// functions), so the game they drive is held here, and only here: made by the first surface
// entry, it lives until the process ends.
#pragma once

#include <jni.h>

namespace pobbly {

class AndroidApp;
struct AndroidAppConfig;

// Nothing before the first surface entry.
AndroidApp* processApp();
// The VM handed to the load hook.
JavaVM* processVm();
// What the first surface entry makes the game with (nativeConfigure fills it).
AndroidAppConfig& processConfig();

}  // namespace pobbly
