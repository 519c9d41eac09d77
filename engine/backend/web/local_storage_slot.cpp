#include "engine/backend/web/local_storage_slot.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// A copy of the item's text on the C heap (free it), or null when the item is not there or
// storage is off.
// clang-format off
EM_JS(char*, pobbly_storage_get, (const char* item), {
  try {
    const text = window.localStorage.getItem(UTF8ToString(item));
    if (text === null) return 0;
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// 1 when stored; 0 when the browser refused (quota, private mode, storage off).
// clang-format off
EM_JS(int, pobbly_storage_set, (const char* item, const char* text), {
  try {
    window.localStorage.setItem(UTF8ToString(item), UTF8ToString(text));
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

}  // namespace

namespace pobbly {

std::optional<std::string> LocalStorageSlot::read() {
  char* text = pobbly_storage_get(item_.c_str());
  if (!text) return std::nullopt;
  std::string out(text);
  std::free(text);
  return out;
}

bool LocalStorageSlot::write(const std::string& text) { return pobbly_storage_set(item_.c_str(), text.c_str()) != 0; }

}  // namespace pobbly
