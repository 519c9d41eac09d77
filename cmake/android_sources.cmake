# The native sources of the Android library (libpobbly.so): the one list that both the NDK
# build (host/android/app/src/main/cpp/CMakeLists.txt) and this machine's compile-and-link test
# (host/android/CMakeLists.txt) take, so the two cannot drift apart.
#
# Only what the phone runs: the engine's portable parts, the Android platform pieces (pictures,
# text, sound, settings and asset files through the Java host), the OpenGL ES 2 renderer, the
# game and the JNI entry points. No SDL window or software renderer, no SQLite, libcurl or
# OpenSSL: the platform brings its own of each. The only outside code is nlohmann-json and
# pugixml (header and source libraries, fetched by the NDK build) and zlib for the proofs of
# games (the NDK's own libz, a public library of every Android version).

# Sets out_var to the list, absolute paths under root.
function(pobbly_android_sources root out_var)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${root}/engine/core/*.cpp
    ${root}/engine/render/*.cpp
    ${root}/engine/ui/*.cpp
    ${root}/engine/services/*.cpp
    ${root}/engine/backend/android/*.cpp
    ${root}/game/*.cpp
    ${root}/host/android/*.cpp)
  list(FILTER sources EXCLUDE REGEX
    ".*/engine/core/asset_file_system\\.cpp$")
  list(APPEND sources
    ${root}/engine/backend/gles2/gles2_renderer.cpp)
  list(SORT sources)
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

# How the library is linked, in both builds: every symbol resolved at link time, and its
# segments aligned at 16 KB, which phones with 16 KB pages (Android 15 and later) need to load
# it at all and which phones with 4 KB pages load as well.
function(pobbly_android_link_options target)
  target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,-z,max-page-size=16384)
endfunction()
