// Reading a whole file of the asset pack by its full path ("<pack>/plist/boom.plist"). Each
// platform brings the implementation: the file system on the desktop and in the browser
// (asset_file_system.cpp), the APK's assets through the Java host on Android
// (engine/backend/android), where the pack is read in place and never unpacked to files.
#pragma once

#include <string>

namespace pobbly {

// The file's bytes into out; false with error (when given) set to "FILE: reason" otherwise.
bool readAssetFile(const std::string& file, std::string& out, std::string* error = nullptr);

}  // namespace pobbly
