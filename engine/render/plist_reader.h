// The top-level dictionary of a property list (the particle editor's files): <key> elements,
// each followed by its value. Numbers (<real>, <integer>, <true/>, <false/>) and texts
// (<string>) are kept; nested dictionaries, arrays and data are skipped.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace pobbly {

struct PlistValue {
  double number = 0;
  std::string text;
};

using PlistDict = std::map<std::string, PlistValue, std::less<>>;

// Reads a property list file. The desktop reads it with pugixml
// (plist_reader_pugixml.cpp); the browser, which has no pugixml, with parsePlistText.
bool readPlistFile(const std::string& file, PlistDict& out, std::string* error);

// A small reader of ours for property list text: elements, attributes, comments, the XML
// declaration and doctype, character and the five named entity references. It gives the
// same dictionary as the pugixml reader, and false with a reason for text that is not
// well-formed or holds no dictionary.
bool parsePlistText(std::string_view xml, PlistDict& out, std::string* error);

}  // namespace pobbly
