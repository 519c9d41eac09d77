// The property list readers: the desktop's (pugixml) and the browser's (our own text reader)
// give the same dictionary for every list in the pack and for the odd corners of the format,
// and the text reader refuses what is not a well-formed list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/render/plist_reader.h"
#include "tests/engine/render_test_support.h"

namespace pobbly {
namespace {

using test::TempDir;

void expectSameDict(const PlistDict& a, const PlistDict& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (const auto& [key, value] : a) {
    auto it = b.find(key);
    ASSERT_NE(it, b.end()) << what << ": " << key;
    EXPECT_DOUBLE_EQ(value.number, it->second.number) << what << ": " << key;
    EXPECT_EQ(value.text, it->second.text) << what << ": " << key;
  }
}

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(PlistReader, BothReadersAgreeOnEveryListOfThePack) {
  const std::filesystem::path folder = std::filesystem::path(POBBLY_DEFAULT_ASSETS) / "plist";
  int lists = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".plist") continue;
    ++lists;
    PlistDict fromPugi, fromText;
    std::string error;
    ASSERT_TRUE(readPlistFile(entry.path().string(), fromPugi, &error)) << error;
    ASSERT_TRUE(parsePlistText(readAll(entry.path()), fromText, &error)) << error;
    EXPECT_GT(fromText.size(), 20u) << entry.path();
    expectSameDict(fromPugi, fromText, entry.path().string());
  }
  EXPECT_GE(lists, 1) << "the pack holds particle lists";
}

TEST(PlistReader, BothReadersAgreeOnTheFormatsCorners) {
  const char* cases[] = {
      // a bare dict, no declaration; booleans; a value missing at the end
      "<dict><key>a</key><true/><key>b</key><false/><key>c</key></dict>",
      // comments, doctype with an internal subset, attributes in both quotes, CRLF
      "<?xml version='1.0'?>\r\n<!DOCTYPE plist [ <!ENTITY x 'y'> ]>\r\n<!-- note -->"
      "<plist version=\"1.0\"><dict><!-- c --><key>n</key><integer>42</integer></dict></plist>",
      // entity and character references, CDATA, a nested dict and an array skipped
      "<plist><dict><key>t</key><string>a&amp;b&lt;&#x6CE1;&#27873;</string>"
      "<key>cdata</key><string><![CDATA[<x>]]></string>"
      "<key>d</key><dict><key>inner</key><real>1</real></dict>"
      "<key>arr</key><array><real>2</real></array><key>r</key><real> -1.5e2 </real></dict></plist>",
      // a key followed by a key; a later duplicate wins; an empty and a non-numeric number
      "<plist><dict><key>k1</key><key>k2</key><real>7</real><key>k2</key><real>8</real>"
      "<key>e</key><real></real><key>w</key><real>abc</real></dict></plist>",
      // the first dict of the plist only
      "<plist><dict><key>one</key><real>1</real></dict><dict><key>two</key><real>2</real></dict></plist>",
  };
  TempDir dir;
  int i = 0;
  for (const char* text : cases) {
    const std::string file = dir.file("case" + std::to_string(i++) + ".plist");
    std::ofstream(file, std::ios::binary) << text;
    PlistDict fromPugi, fromText;
    std::string error;
    ASSERT_TRUE(readPlistFile(file, fromPugi, &error)) << text << ": " << error;
    ASSERT_TRUE(parsePlistText(text, fromText, &error)) << text << ": " << error;
    expectSameDict(fromPugi, fromText, text);
  }
  PlistDict d;
  ASSERT_TRUE(parsePlistText(cases[2], d, nullptr));
  EXPECT_EQ(d["t"].text, "a&b<泡泡");
  EXPECT_EQ(d["cdata"].text, "<x>");
  EXPECT_DOUBLE_EQ(d["r"].number, -150);
  EXPECT_FALSE(d.contains("d"));
  EXPECT_FALSE(d.contains("inner"));
}

TEST(PlistReader, TheTextReaderRefusesBrokenLists) {
  const char* cases[] = {
      "",
      "just text",
      "<plist><dict><key>a</key><real>1</real></dict>",   // unclosed plist
      "<plist><dict><key>a</real></dict></plist>",        // mismatched end tag
      "<plist><dict><key>a&bogus;</key></dict></plist>",  // unknown entity
      "<plist><dict><key>a&#0;</key></dict></plist>",     // no such character
      "<plist><array/></plist>",                          // no dictionary
      "<plist><dict/></plist><plist/>",                   // two document elements
      "<plist version=1.0><dict/></plist>",               // unquoted attribute
      "<!-- unclosed <plist><dict/></plist>",
  };
  for (const char* text : cases) {
    PlistDict d;
    std::string error;
    EXPECT_FALSE(parsePlistText(text, d, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // Nesting deep enough to exhaust a stack is refused, not followed.
  std::string deep = "<plist><dict>";
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  PlistDict d;
  std::string error;
  EXPECT_FALSE(parsePlistText(deep, d, &error));
  EXPECT_NE(error.find("nested"), std::string::npos) << error;
}

}  // namespace
}  // namespace pobbly
