/*
 * Runs host calls against tables of C++ functions keyed by class, method name and signature.
 * Functions are registered first, findStatic or findInstance then returns a HostMethod that shares
 * the function, and call records the call before running it. Strings and objects both travel as
 * HostHandle values told apart by their dynamic type, so a value of the wrong kind gives an empty
 * result and not an error. Text is converted between UTF-8 and UTF-16 on the way in and out.
 */
#include "engine/services/host_bridge.h"

#include <algorithm>
#include <cctype>

namespace pobbly {

// Registration and lookup must both go through here: "a.b/C" and "a/b/C" then give the same key,
// "a/b/C".
std::string normaliseHostClassName(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '.', '/');
  return out;
}

namespace {

// A host string: UTF-16 code units, as a Java string holds them.
class HostString : public HostRef {
 public:
  explicit HostString(std::u16string units) : units(std::move(units)) {}
  std::u16string units;
};

// A host object; only its class matters, for looking up instance methods.
class HostObject : public HostRef {
 public:
  explicit HostObject(std::string className) : className(std::move(className)) {}
  std::string className;
};

// Null for an integer, the empty value, a null handle or another kind of HostRef. The pointer is
// borrowed from the handle.
const HostString* asString(const HostValue& value) {
  const auto* handle = std::get_if<HostHandle>(&value);
  return handle ? dynamic_cast<const HostString*>(handle->get()) : nullptr;
}

const HostObject* asObject(const HostValue& value) {
  const auto* handle = std::get_if<HostHandle>(&value);
  return handle ? dynamic_cast<const HostObject*>(handle->get()) : nullptr;
}

constexpr char16_t kReplacement = 0xFFFD;

// Decodes UTF-8 the way Java's decoder does: each malformed sequence (bad lead byte,
// truncated, overlong, surrogate or above U+10FFFF) becomes one U+FFFD and decoding resumes
// at the first byte that cannot continue it.
std::u16string utf8ToUtf16(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms and F5 upwards would exceed U+10FFFF, so they fall
    // to the last branch together with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // Counts the bytes accepted so far, lead byte included, and so how far to skip on failure. F0
    // 9F 98 before an 'A' stops at 3: one U+FFFD, and the 'A' is decoded afresh.
    int taken = 1;
    bool ok = true;
    for (; taken < length; ++taken) {
      if (i + taken >= in.size()) {
        ok = false;
        break;
      }
      const auto b = static_cast<unsigned char>(in[i + taken]);
      if ((b & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
      // Reject overlong, surrogate and out-of-range forms as soon as the second byte shows them.
      if (taken == 1) {
        // The bits known so far, moved to their final place, give the lowest code point still
        // possible. ED A0 gives 0x360 << 6 = 0xD800, a surrogate; F4 90 gives 0x110 << 12 =
        // 0x110000, too large. taken is still 1, so the second byte is decoded again and gets its
        // own U+FFFD.
        const char32_t partial = cp << (6 * (length - 2));
        if ((length == 3 && (partial < minimum || (partial >= 0xD800 && partial <= 0xDFFF))) ||
            (length == 4 && (partial < minimum || partial > 0x10FFFF))) {
          ok = false;
          break;
        }
      }
    }
    if (!ok) {
      out.push_back(kReplacement);
      i += taken;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 becomes 0xF600: the top ten bits, 0x3D, give D83D and the low ten, 0x200, give
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes '?', as String.getBytes("utf-8") does.
std::string utf16ToUtf8(const std::u16string& in) {
  std::string out;
  out.reserve(in.size() * 3);
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    // The bound is tested before the next unit is read, so a high surrogate at the very end falls
    // to the '?' branch. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      out.push_back('?');
      continue;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Case does not matter. The lambda takes an unsigned char because tolower is undefined for the
// negative values a signed char can hold.
bool isUtf8CharsetName(std::string_view charset) {
  std::string lower(charset);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "utf-8" || lower == "utf8";
}

}  // namespace

void RegistryHostBridge::registerStatic(std::string_view className, std::string_view name,
                                        std::string_view signature, StaticFn fn) {
  // Registering a key again puts a new function object in the slot; a HostMethod found earlier
  // shares the old one and goes on calling it.
  statics_[Key{normaliseHostClassName(className), std::string(name), std::string(signature)}] =
      std::make_shared<StaticFn>(std::move(fn));
}

void RegistryHostBridge::registerInstance(std::string_view className, std::string_view name,
                                          std::string_view signature, InstanceFn fn) {
  instances_[Key{normaliseHostClassName(className), std::string(name), std::string(signature)}] =
      std::make_shared<InstanceFn>(std::move(fn));
}

HostValue RegistryHostBridge::newObject(std::string_view className) {
  return HostHandle(std::make_shared<HostObject>(normaliseHostClassName(className)));
}

std::optional<std::string> RegistryHostBridge::text(const HostValue& value) const {
  const HostString* s = asString(value);
  if (!s) return std::nullopt;
  return utf16ToUtf8(s->units);
}

std::optional<HostMethod> RegistryHostBridge::findStatic(std::string_view className,
                                                         std::string_view name,
                                                         std::string_view signature) {
  Key key{normaliseHostClassName(className), std::string(name), std::string(signature)};
  auto it = statics_.find(key);
  if (it == statics_.end()) return std::nullopt;
  // The flag must agree with the map searched: call relies on it alone when it casts the untyped
  // impl back to a StaticFn or an InstanceFn.
  return HostMethod{std::get<0>(key), std::get<1>(key), std::get<2>(key), true, it->second};
}

std::optional<HostMethod> RegistryHostBridge::findInstance(const HostValue& object,
                                                           std::string_view name,
                                                           std::string_view signature) {
  const HostObject* obj = asObject(object);
  if (!obj) return std::nullopt;
  // Only the object's exact class is searched; an inherited method has to be registered under the
  // derived class too.
  Key key{obj->className, std::string(name), std::string(signature)};
  auto it = instances_.find(key);
  if (it == instances_.end()) return std::nullopt;
  return HostMethod{std::get<0>(key), std::get<1>(key), std::get<2>(key), false, it->second};
}

HostValue RegistryHostBridge::call(const HostMethod& method, const HostValue* self,
                                   const std::vector<HostValue>& args) {
  // Recorded ahead of the checks below, so a call with no implementation or no object still shows
  // up.
  if (makeRoomForRecord(calls_, keep_, callsDropped_)) {
    CallRecord record{method.className, method.name, method.signature, {}};
    for (const HostValue& arg : args) {
      // The order matters: a string is also a non-null handle and would be recorded as "<object>"
      // if handles were tested first. A null handle ends as "<null>".
      if (const auto* i = std::get_if<int32_t>(&arg)) {
        record.args.push_back(std::to_string(*i));
      } else if (auto s = text(arg)) {
        record.args.push_back(*s);
      } else if (std::holds_alternative<HostHandle>(arg) && std::get<HostHandle>(arg)) {
        record.args.push_back("<object>");
      } else {
        record.args.push_back("<null>");
      }
    }
    calls_.push_back(std::move(record));
  }

  if (!method.impl) return {};
  if (method.isStatic) {
    auto& fn = *static_cast<StaticFn*>(method.impl.get());
    return fn(*this, args);
  }
  // An instance method needs its object, as a JNI call on a null reference would fail.
  if (!self || !asObject(*self)) return {};
  auto& fn = *static_cast<InstanceFn*>(method.impl.get());
  return fn(*this, *self, args);
}

HostValue RegistryHostBridge::newString(std::string_view utf8) {
  return HostHandle(std::make_shared<HostString>(utf8ToUtf16(utf8)));
}

std::vector<char> RegistryHostBridge::getBytes(const HostValue& string, std::string_view charset) {
  const HostString* s = asString(string);
  // Only UTF-8 is supported; any other charset gives the same empty result as an empty string.
  if (!s || !isUtf8CharsetName(charset)) return {};
  const std::string bytes = utf16ToUtf8(s->units);
  return std::vector<char>(bytes.begin(), bytes.end());
}

}  // namespace pobbly
