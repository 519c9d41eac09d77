// The browser has no pugixml: property lists are read by the engine's own text reader.
#include <fstream>
#include <sstream>

#include "engine/render/plist_reader.h"

namespace pobbly {

bool readPlistFile(const std::string& file, PlistDict& out, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = file + ": cannot open the file";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string why;
  if (!parsePlistText(text.str(), out, &why)) {
    if (error) *error = file + ": " + why;
    return false;
  }
  return true;
}

}  // namespace pobbly
