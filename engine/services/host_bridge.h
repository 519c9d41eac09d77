// Calls into the host application: static and instance methods looked up by class name,
// method name and JNI signature at every call. On Android this is JNI; on the desktop and in
// tests a registry of C++ functions kept under the same names, so a missing method is testable.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "engine/services/recent_calls.h"

namespace pobbly {

// A reference to a host value (a Java object or string). Released when the last copy goes.
class HostRef {
 public:
  virtual ~HostRef() = default;
};
using HostHandle = std::shared_ptr<HostRef>;

// What crosses the bridge: nothing (void or null), a 32-bit integer, or a host reference.
using HostValue = std::variant<std::monostate, int32_t, HostHandle>;

// A looked-up method; only valid with the bridge that found it.
struct HostMethod {
  std::string className;  // normalised to slashes: "net/qerva/pobbly/PobblyMM"
  std::string name;
  std::string signature;
  bool isStatic = true;
  std::shared_ptr<void> impl;
};

// Host class names may be written with dots or slashes ("net.qerva.pobbly/PobblyMM"); JNI takes
// only slashes, so every bridge looks classes up under this form.
std::string normaliseHostClassName(std::string_view name);

class HostBridge {
 public:
  virtual ~HostBridge() = default;
  virtual std::optional<HostMethod> findStatic(std::string_view className, std::string_view name,
                                               std::string_view signature) = 0;
  // Looks the method up on the object's class.
  virtual std::optional<HostMethod> findInstance(const HostValue& object, std::string_view name,
                                                 std::string_view signature) = 0;
  virtual HostValue call(const HostMethod& method, const HostValue* self,
                         const std::vector<HostValue>& args) = 0;
  // A new host string from UTF-8 bytes.
  virtual HostValue newString(std::string_view utf8) = 0;
  // The string's bytes in the named character set (String.getBytes(charset)); empty when the
  // value is not a string.
  virtual std::vector<char> getBytes(const HostValue& string, std::string_view charset) = 0;
};

// Desktop and test bridge. Strings are held as UTF-16, as a Java string is, so the conversion
// to UTF-8 bytes is exercised for real.
class RegistryHostBridge : public HostBridge {
 public:
  using StaticFn = std::function<HostValue(RegistryHostBridge&, const std::vector<HostValue>&)>;
  using InstanceFn =
      std::function<HostValue(RegistryHostBridge&, const HostValue& self, const std::vector<HostValue>&)>;

  struct CallRecord {
    std::string className, name, signature;
    std::vector<std::string> args;  // integers in decimal, strings as UTF-8, objects as "<object>"
  };

  void registerStatic(std::string_view className, std::string_view name, std::string_view signature,
                      StaticFn fn);
  void registerInstance(std::string_view className, std::string_view name,
                        std::string_view signature, InstanceFn fn);
  // A host object of the given class, for "returnObject"-style methods.
  HostValue newObject(std::string_view className);
  // The UTF-8 text of a host string made by this bridge; nullopt when not a string.
  std::optional<std::string> text(const HostValue& value) const;

  std::optional<HostMethod> findStatic(std::string_view className, std::string_view name,
                                       std::string_view signature) override;
  std::optional<HostMethod> findInstance(const HostValue& object, std::string_view name,
                                         std::string_view signature) override;
  HostValue call(const HostMethod& method, const HostValue* self,
                 const std::vector<HostValue>& args) override;
  HostValue newString(std::string_view utf8) override;
  std::vector<char> getBytes(const HostValue& string, std::string_view charset) override;

  // The calls made, oldest first: the most recent kept ones (kRecordsKept unless told; 0
  // keeps none); callsDropped() earlier ones were forgotten.
  const std::vector<CallRecord>& calls() const { return calls_; }
  size_t callsDropped() const { return callsDropped_; }
  void setRecordsKept(size_t keep) { keep_ = keep; }

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  std::map<Key, std::shared_ptr<StaticFn>> statics_;
  std::map<Key, std::shared_ptr<InstanceFn>> instances_;
  std::vector<CallRecord> calls_;
  size_t keep_ = kRecordsKept;
  size_t callsDropped_ = 0;
};

}  // namespace pobbly
