/*
 * Parses property list text in two passes: Parser builds a tree of Elements, then parsePlistText
 * finds the dictionary and pairs each key with the element after it. The parser moves one
 * position, at_, forward through the text, and each routine expects it at the start of its own
 * construct and leaves it just past the end. Any failure returns false up the whole call chain,
 * with the reason kept in error_.
 */
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/render/plist_reader.h"

namespace pobbly {

namespace {

// Nesting deeper than this is no property list the engine reads; refusing it keeps a hostile
// file from exhausting the stack.
constexpr int kMaxDepth = 64;

struct Element {
  std::string name;
  std::string text;  // the element's own character data, entity references replaced
  std::vector<std::unique_ptr<Element>> children;
};

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  // The document's top-level elements.
  bool parseDocument(std::vector<std::unique_ptr<Element>>& top) {
    while (true) {
      skipSpace();
      if (at_ >= s_.size()) return true;
      if (s_[at_] != '<') return fail("text outside an element");
      // False has two meanings here, so ok_ must be checked before the markup is taken for an
      // element.
      if (!skipMarkup()) {
        if (!ok_) return false;
        auto e = std::make_unique<Element>();
        if (!parseElement(*e, 0)) return false;
        top.push_back(std::move(e));
      }
    }
  }

  const std::string& error() const { return error_; }

 private:
  // Returns false so callers can fail in one statement. Only the first reason is kept, with the
  // position where it arose.
  bool fail(const std::string& why) {
    ok_ = false;
    if (error_.empty()) error_ = why + " at byte " + std::to_string(at_);
    return false;
  }

  bool startsWith(std::string_view p) const { return s_.substr(at_, p.size()) == p; }

  void skipSpace() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
  }

  bool skipPast(std::string_view end, const char* what) {
    size_t e = s_.find(end, at_);
    if (e == std::string_view::npos) {
      at_ = s_.size();
      return fail(std::string("unclosed ") + what);
    }
    at_ = e + end.size();
    return true;
  }

  // Skips a declaration, processing instruction, comment or doctype at '<'. False when the
  // markup there is an element (or on error, which sets ok_).
  bool skipMarkup() {
    if (startsWith("<?")) return skipPast("?>", "processing instruction");
    if (startsWith("<!--")) return skipPast("-->", "comment");
    // A '>' ends the doctype only outside the brackets; the one closing an <!ELEMENT ...> inside
    // them is passed over.
    if (startsWith("<!DOCTYPE")) {
      // An internal subset in brackets may hold '>' of its own.
      int brackets = 0;
      for (; at_ < s_.size(); ++at_) {
        char c = s_[at_];
        if (c == '[') ++brackets;
        if (c == ']') --brackets;
        if (c == '>' && brackets <= 0) {
          ++at_;
          return true;
        }
      }
      return fail("unclosed doctype");
    }
    if (startsWith("<![CDATA[")) return false;
    return false;
  }

  static bool nameChar(char c) {
    return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '/' && c != '>' && c != '=' && c != '<';
  }

  std::string readName() {
    size_t b = at_;
    while (at_ < s_.size() && nameChar(s_[at_])) ++at_;
    return std::string(s_.substr(b, at_ - b));
  }

  // Writes one to four bytes by size: 0x20AC becomes E2 82 AC. The caller has already refused
  // values above 0x10FFFF, so four bytes are enough.
  static void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }

  // Character data up to the next '<', entity references replaced.
  bool readText(std::string& out) {
    while (at_ < s_.size() && s_[at_] != '<') {
      char c = s_[at_];
      if (c != '&') {
        out += c;
        ++at_;
        continue;
      }
      size_t semi = s_.find(';', at_);
      // At most 11 characters may stand between '&' and ';', which fits the longest plain form,
      // "#x10FFFF", and keeps a stray '&' from pairing with a distant semicolon.
      if (semi == std::string_view::npos || semi - at_ > 12) return fail("bad entity reference");
      std::string_view ref = s_.substr(at_ + 1, semi - at_ - 1);
      if (ref == "amp")
        out += '&';
      else if (ref == "lt")
        out += '<';
      else if (ref == "gt")
        out += '>';
      else if (ref == "quot")
        out += '"';
      else if (ref == "apos")
        out += '\'';
      else if (ref.size() > 1 && ref[0] == '#') {
        bool hex = ref[1] == 'x' || ref[1] == 'X';
        std::string digits(ref.substr(hex ? 2 : 1));
        char* end = nullptr;
        unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        // The end pointer must reach the terminator, so "#65" gives 'A' while "#65z" is refused.
        // Zero is refused too.
        if (digits.empty() || *end != '\0' || cp == 0 || cp > 0x10FFFF) return fail("bad character reference");
        appendUtf8(out, cp);
      } else {
        return fail("unknown entity reference");
      }
      at_ = semi + 1;
    }
    return true;
  }

  // At '<' of a start tag.
  bool parseElement(Element& e, int depth) {
    // The top element has depth 0, so 65 levels are accepted and the next one fails.
    if (depth > kMaxDepth) return fail("elements nested too deeply");
    ++at_;
    e.name = readName();
    if (e.name.empty()) return fail("element without a name");
    // Attributes: name="value" or name='value'; their values are not needed.
    while (true) {
      skipSpace();
      if (at_ >= s_.size()) return fail("unclosed start tag");
      // An empty element such as <true/> ends here, with no text and no children.
      if (startsWith("/>")) {
        at_ += 2;
        return true;
      }
      if (s_[at_] == '>') {
        ++at_;
        break;
      }
      if (readName().empty()) return fail("bad attribute");
      skipSpace();
      if (at_ >= s_.size() || s_[at_] != '=') return fail("attribute without a value");
      ++at_;
      skipSpace();
      if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) return fail("unquoted attribute");
      char quote = s_[at_++];
      // Searching for the same quote that opened the value lets it contain '>' or the other kind
      // of quote.
      size_t end = s_.find(quote, at_);
      if (end == std::string_view::npos) return fail("unclosed attribute");
      at_ = end + 1;
    }
    // Content until the matching end tag.
    while (true) {
      // readText appends, so text before and after a child, comment or CDATA section gathers in
      // one string.
      if (!readText(e.text)) return false;
      if (at_ >= s_.size()) return fail("unclosed element <" + e.name + ">");
      if (startsWith("</")) {
        at_ += 2;
        std::string name = readName();
        skipSpace();
        if (name != e.name || at_ >= s_.size() || s_[at_] != '>')
          return fail("end tag does not match <" + e.name + ">");
        ++at_;
        return true;
      }
      // CDATA has to be caught before skipMarkup, which does not consume it and would leave it to
      // be parsed as a child. Its content is copied as it stands, without replacing entity
      // references.
      if (startsWith("<![CDATA[")) {
        size_t end = s_.find("]]>", at_ + 9);
        if (end == std::string_view::npos) return fail("unclosed CDATA section");
        e.text.append(s_.substr(at_ + 9, end - at_ - 9));
        at_ = end + 3;
        continue;
      }
      if (skipMarkup()) continue;
      if (!ok_) return false;
      auto child = std::make_unique<Element>();
      if (!parseElement(*child, depth + 1)) return false;
      e.children.push_back(std::move(child));
    }
  }

  // Only a view: the caller's text must outlive the parser.
  std::string_view s_;
  size_t at_ = 0;
  bool ok_ = true;
  std::string error_;
};

// Gives the first match, or nullptr. The list still owns the element, so the pointer is good only
// while the list lives.
const Element* childNamed(const std::vector<std::unique_ptr<Element>>& list, std::string_view name) {
  for (const auto& e : list)
    if (e->name == name) return e.get();
  return nullptr;
}

}  // namespace

bool parsePlistText(std::string_view xml, PlistDict& out, std::string* error) {
  Parser parser(xml);
  std::vector<std::unique_ptr<Element>> top;
  if (!parser.parseDocument(top)) {
    if (error) *error = parser.error();
    return false;
  }
  if (top.size() != 1) {
    if (error) *error = top.empty() ? "no document element" : "more than one document element";
    return false;
  }
  const Element* dict = nullptr;
  if (const Element* plist = childNamed(top, "plist")) dict = childNamed(plist->children, "dict");
  if (!dict) dict = childNamed(top, "dict");
  if (!dict) {
    if (error) *error = "no property list dictionary";
    return false;
  }
  // Children hold elements only, so whitespace and comments between a key and its value do not
  // disturb the pairing.
  const auto& items = dict->children;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i]->name != "key") continue;
    if (i + 1 >= items.size()) break;
    const Element& value = *items[i + 1];
    PlistValue v;
    if (value.name == "real" || value.name == "integer") {
      // Text that does not start with a number reads as 0 and is not an error.
      v.number = std::strtod(value.text.c_str(), nullptr);
    } else if (value.name == "true" || value.name == "false") {
      v.number = value.name == "true" ? 1 : 0;
    } else if (value.name == "string") {
      v.text = value.text;
    } else {
      // The key is left out of the result, and keys inside the nested value are not visited, since
      // the loop sees only direct children.
      continue;
    }
    // The last of several equal keys wins; other entries already in out stay.
    out[items[i]->text] = std::move(v);
  }
  return true;
}

}  // namespace pobbly
