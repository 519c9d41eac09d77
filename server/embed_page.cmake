# Writes OUTPUT, a C++ file holding the leaderboard page's files (from PAGE_DIR) as byte arrays.
set(arrays "")
set(entries "")
function(embed index file path type)
  file(READ "${PAGE_DIR}/${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(arrays "${arrays}constexpr unsigned char kFile${index}[] = {${bytes}};\n" PARENT_SCOPE)
  set(entries "${entries}      {\"${path}\", \"${type}\", {reinterpret_cast<const char*>(kFile${index}), sizeof kFile${index}}},\n" PARENT_SCOPE)
endfunction()
embed(0 index.html "/" "text/html; charset=utf-8")
embed(1 board.css "/board.css" "text/css; charset=utf-8")
embed(2 board.js "/board.js" "text/javascript; charset=utf-8")
file(WRITE "${OUTPUT}.tmp" "// Made by server/embed_page.cmake from server/page/.
#include \"server/src/page_files.h\"

namespace rankd {
namespace {
${arrays}}  // namespace

std::span<const PageFile> pageFiles() {
  static const PageFile files[] = {
${entries}  };
  return files;
}

}  // namespace rankd
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
