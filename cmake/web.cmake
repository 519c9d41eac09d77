# The browser build (Emscripten, configured by the `web` preset through emcmake): the engine's
# portable parts, the browser's platform pieces (engine/backend/web), the GLES2 renderer on
# WebGL, the game, and the web host. No SDL, SQLite, libcurl, OpenSSL or pugixml: the browser
# brings its own of each. zlib, for the proofs of games, is compiled in from its source (below).
# The page goes to <build>/site.

set(POBBLY_WEB_SIGN_KEY "" CACHE STRING "HMAC key the browser build signs rank requests with (empty: unsigned)")
set(POBBLY_HEI_FONT "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc" CACHE FILEPATH "The Hei font the subset is made from")
find_program(POBBLY_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# Header-only libraries from Debian's packages, seen without the rest of /usr/include.
set(WEB_SYSINC ${CMAKE_BINARY_DIR}/sysinc)
file(MAKE_DIRECTORY ${WEB_SYSINC})
foreach(lib nlohmann stb)
  if(NOT EXISTS /usr/include/${lib})
    message(FATAL_ERROR "/usr/include/${lib} is missing: run scripts/bootstrap")
  endif()
  file(CREATE_LINK /usr/include/${lib} ${WEB_SYSINC}/${lib} SYMBOLIC)
endforeach()

# zlib: the browser has none, and Emscripten's own zlib port downloads from GitHub while it
# builds. The source comes from Debian's archive instead, pinned by version and SHA-256: the
# .orig.tar.bz2 of the source package zlib 1:1.2.13.dfsg-1 (the version of the desktop's
# zlib1g; the hash is the one its signed .dsc gives), downloaded once per build folder and
# compiled here as the library proper: no gz* file functions, no examples, and not zlib's own
# CMake project with its shared library and install rules (SOURCE_SUBDIR names a folder
# without one, so FetchContent only unpacks the source).
include(FetchContent)
FetchContent_Declare(zlib
  URL https://deb.debian.org/debian/pool/main/z/zlib/zlib_1.2.13.dfsg.orig.tar.bz2
  URL_HASH SHA256=71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1
  DOWNLOAD_EXTRACT_TIMESTAMP TRUE
  SOURCE_SUBDIR no-cmake-project)
FetchContent_MakeAvailable(zlib)
set(WEB_ZLIB_SOURCES adler32.c compress.c crc32.c deflate.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c)
list(TRANSFORM WEB_ZLIB_SOURCES PREPEND ${zlib_SOURCE_DIR}/)
add_library(pobbly_web_zlib STATIC ${WEB_ZLIB_SOURCES})
target_include_directories(pobbly_web_zlib SYSTEM PUBLIC ${zlib_SOURCE_DIR})
target_compile_options(pobbly_web_zlib PRIVATE -w)

# -ffp-contract=off: the same game as every other build (no fused multiply-add).
add_compile_options(-Wall -Wextra -Wno-unused-parameter -fexceptions -ffp-contract=off)

file(GLOB_RECURSE WEB_ENGINE_SOURCES CONFIGURE_DEPENDS
  engine/core/*.cpp engine/render/*.cpp engine/ui/*.cpp engine/services/*.cpp engine/backend/web/*.cpp)
list(FILTER WEB_ENGINE_SOURCES EXCLUDE REGEX
  ".*/engine/render/plist_reader_pugixml\\.cpp$")
list(APPEND WEB_ENGINE_SOURCES engine/backend/gles2/gles2_renderer.cpp)
file(GLOB_RECURSE WEB_GAME_SOURCES CONFIGURE_DEPENDS game/*.cpp)
file(GLOB WEB_HOST_SOURCES CONFIGURE_DEPENDS host/web/*.cpp host/common/*.cpp)
list(APPEND WEB_HOST_SOURCES host/desktop/tools/state_dump.cpp host/desktop/tools/settable_clock.cpp)

add_executable(pobbly_web ${WEB_ENGINE_SOURCES} ${WEB_GAME_SOURCES} ${WEB_HOST_SOURCES})
target_include_directories(pobbly_web PRIVATE ${CMAKE_SOURCE_DIR})
target_include_directories(pobbly_web SYSTEM PRIVATE ${WEB_SYSINC})
target_link_libraries(pobbly_web PRIVATE pobbly_web_zlib)
target_compile_definitions(pobbly_web PRIVATE
  POBBLY_SOURCE_DIR="${CMAKE_SOURCE_DIR}" POBBLY_DEFAULT_ASSETS="/pack"
  POBBLY_WEB_SIGN_KEY="${POBBLY_WEB_SIGN_KEY}")

# The font the page carries: only the characters the sources show.
set(WEB_SITE ${CMAKE_BINARY_DIR}/site)
set(WEB_FONT ${CMAKE_BINARY_DIR}/hei-subset.ttf)
file(GLOB_RECURSE WEB_TEXT_SOURCES CONFIGURE_DEPENDS game/*.cpp game/*.h engine/*.cpp engine/*.h)
add_custom_command(OUTPUT ${WEB_FONT}
  COMMAND ${POBBLY_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/host/web/font_subset.py ${POBBLY_HEI_FONT} ${WEB_FONT}
          ${CMAKE_SOURCE_DIR}/game ${CMAKE_SOURCE_DIR}/engine
  DEPENDS ${CMAKE_SOURCE_DIR}/host/web/font_subset.py ${WEB_TEXT_SOURCES}
  COMMENT "Hei font subset for the page")
add_custom_target(pobbly_web_font DEPENDS ${WEB_FONT})
add_dependencies(pobbly_web pobbly_web_font)

file(GLOB_RECURSE WEB_PACK_FILES CONFIGURE_DEPENDS assets/pack/*)
set_property(TARGET pobbly_web APPEND PROPERTY LINK_DEPENDS ${WEB_FONT} ${WEB_PACK_FILES})
set(WEB_BUILT ${CMAKE_BINARY_DIR}/built)
set_target_properties(pobbly_web PROPERTIES OUTPUT_NAME pobbly SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${WEB_BUILT})
# The font goes where the engine looks for the Hei font by default, so every font name finds it.
target_link_options(pobbly_web PRIVATE
  -fexceptions
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,stringToUTF8,lengthBytesUTF8,FS
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets/pack@/pack"
  "SHELL:--preload-file ${WEB_FONT}@${POBBLY_HEI_FONT}")

# The site: the program's files and the page's, named by their content, with the manifest, the
# service worker and the gzip twins (host/web/make_site.py).
set(WEB_PAGE_SOURCES ${CMAKE_SOURCE_DIR}/host/web/page/index.html ${CMAKE_SOURCE_DIR}/host/web/page/shell.js
                     ${CMAKE_SOURCE_DIR}/host/web/page/sw.js)
set(WEB_ICONS ${CMAKE_SOURCE_DIR}/assets/icons/web/pobbly-192.png ${CMAKE_SOURCE_DIR}/assets/icons/web/pobbly-512.png)
add_custom_command(OUTPUT ${WEB_SITE}/index.html
  COMMAND ${POBBLY_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/host/web/make_site.py --built ${WEB_BUILT}
          --page ${CMAKE_SOURCE_DIR}/host/web/page --icons ${CMAKE_SOURCE_DIR}/assets/icons/web --site ${WEB_SITE}
  DEPENDS pobbly_web ${CMAKE_SOURCE_DIR}/host/web/make_site.py ${WEB_PAGE_SOURCES} ${WEB_ICONS}
  COMMENT "The web site: hashed names, manifest, service worker, gzip twins")
add_custom_target(pobbly_web_site ALL DEPENDS ${WEB_SITE}/index.html)
