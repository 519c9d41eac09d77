#include <pugixml.hpp>

#include "engine/core/asset_file.h"
#include "engine/render/plist_reader.h"

namespace pobbly {

namespace {

void readDict(const pugi::xml_node& dict, PlistDict& out) {
  // A key's value is whatever node follows it; a key with nothing after it ends the loop.
  for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
    pugi::xml_node value = key.next_sibling();
    if (!value) break;
    PlistValue v;
    std::string_view kind = value.name();
    if (kind == "real" || kind == "integer") {
      v.number = value.text().as_double();
    } else if (kind == "true" || kind == "false") {
      v.number = kind == "true" ? 1 : 0;
    } else if (kind == "string") {
      v.text = value.text().as_string();
    } else {
      continue;  // nested dictionaries, arrays and data are not part of a particle description
    }
    // A repeated key overwrites the earlier value, and entries already in out are otherwise kept.
    out[key.text().as_string()] = std::move(v);
  }
}

}  // namespace

// The file is read through the platform's asset reader (the APK's assets on Android) and
// parsed from memory.
bool readPlistFile(const std::string& file, PlistDict& out, std::string* error) {
  std::string bytes;
  if (!readAssetFile(file, bytes, error)) return false;
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
  if (!parsed) {
    if (error) *error = file + ": " + parsed.description();
    return false;
  }
  pugi::xml_node dict = doc.child("plist").child("dict");
  if (!dict) dict = doc.child("dict");
  if (!dict) {
    if (error) *error = file + ": no property list dictionary";
    return false;
  }
  readDict(dict, out);
  return true;
}

}  // namespace pobbly
