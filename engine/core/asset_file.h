// Reading a whole file of the asset pack by its full path ("<pack>/plist/boom.plist"). Each
// platform brings the implementation: the file system on the desktop and in the browser
// (asset_file_system.cpp), the APK's assets through the Java host on Android
// (engine/backend/android), where the pack is read in place and never unpacked to files.
#pragma once

#include <cstddef>
#include <string>

namespace pobbly {

// The file's bytes into out; false with error (when given) set to "FILE: reason" otherwise.
bool readAssetFile(const std::string& file, std::string& out, std::string* error = nullptr);

// The file's first `count` bytes (fewer when it is shorter) into out, without reading the rest:
// what a picture's header says of its size. False when the file cannot be read.
bool readAssetHead(const std::string& file, size_t count, std::string& out);

}  // namespace pobbly
