// The host bridge over the Java Native Interface: the game's host calls reach the Java host
// class of the Android application. Classes and methods are looked up at every call; a class
// or method that cannot be found, a call that throws, or a value that does not fit the
// signature gives nothing, with the Java exception cleared, and never brings the process down.
// Strings cross as UTF-8 bytes: String.getBytes(charset) one way, new String(bytes, "UTF-8")
// the other, so text beyond the Basic Multilingual Plane survives (JNI's own "modified UTF-8"
// would not).
#pragma once

#include <jni.h>

#include "engine/services/host_bridge.h"

namespace pobbly {

class JniHostBridge : public HostBridge {
 public:
  // The VM must outlive the bridge and every host value it hands out.
  explicit JniHostBridge(JavaVM* vm) : vm_(vm) {}

  std::optional<HostMethod> findStatic(std::string_view className, std::string_view name,
                                       std::string_view signature) override;
  std::optional<HostMethod> findInstance(const HostValue& object, std::string_view name,
                                         std::string_view signature) override;
  // Arguments must match the signature: an int32 for each of Z B C S I J, a host reference or
  // nothing (null) for each object; otherwise nothing is called. Results of kind Z B C S I come
  // back as int32, objects as host references (null as nothing); J F D results are dropped.
  HostValue call(const HostMethod& method, const HostValue* self, const std::vector<HostValue>& args) override;
  HostValue newString(std::string_view utf8) override;
  std::vector<char> getBytes(const HostValue& string, std::string_view charset) override;

  // The calling thread's environment; nullptr on a thread the VM does not know, where every
  // call gives nothing (the game calls only from the renderer's thread, which Java made).
  JNIEnv* env() const;
  // A host value holding a new global reference to the object (nothing for null); the local
  // reference stays the caller's.
  HostValue wrap(JNIEnv* env, jobject object) const;
  // The Java object inside a host value made by a JNI bridge, or nullptr.
  static jobject unwrap(const HostValue& value);

 private:
  JavaVM* vm_;
};

}  // namespace pobbly
