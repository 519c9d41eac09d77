/*
 * Finds and calls Java methods by name and signature, and converts strings, through JNI. A lookup
 * parses the signature into one kind letter per argument and keeps the class and method ID; a call
 * uses those letters to check and convert the host values before JNI sees them. Java objects
 * travel as host values that own global references, so they outlive the native call that made
 * them. Failures, Java exceptions included, come back as an empty value or nullopt.
 */
#include "engine/backend/android/jni_host_bridge.h"

#include <memory>

namespace pobbly {

namespace {

// A Java object held by a global reference, released when the last host value goes. The
// environment is looked up then, on the releasing thread; on a thread the VM does not know
// (which the game never releases on) the reference is left to the VM.
class JniRef : public HostRef {
 public:
  // Takes over the global reference; the caller must not delete it.
  JniRef(JavaVM* vm, jobject global) : vm(vm), object(global) {}
  ~JniRef() override {
    JNIEnv* env = nullptr;
    if (object && vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) == JNI_OK) env->DeleteGlobalRef(object);
  }
  JavaVM* vm;
  jobject object;
};

// What a found method keeps: its class (so the method ID stays valid) and its shape.
struct JniMethod {
  std::shared_ptr<JniRef> owner;
  jmethodID id = nullptr;
  std::string argKinds;  // one of "ZBCSIJFDL" per argument; 'L' for objects and arrays
  char result = 'V';
};

// A pending Java exception is cleared, so the next JNI call starts clean; true when there was one.
bool threw(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// Reads one type at s[i], advancing i; its kind, or 0 when malformed.
char parseType(std::string_view s, size_t& i) {
  if (i >= s.size()) return 0;
  char c = s[i];
  if (c == '[') {
    while (i < s.size() && s[i] == '[') ++i;
    return parseType(s, i) ? 'L' : 0;
  }
  if (c == 'L') {
    size_t end = s.find(';', i);
    // Refuses a class name without its closing ';' and the empty name "L;".
    if (end == std::string_view::npos || end == i + 1) return 0;
    i = end + 1;
    return 'L';
  }
  ++i;
  switch (c) {
    case 'Z':
    case 'B':
    case 'C':
    case 'S':
    case 'I':
    case 'J':
    case 'F':
    case 'D':
    case 'V':
      return c;
    default:
      return 0;
  }
}

// "(Ljava/lang/String;I)Ljava/lang/String;" -> arguments "LI", result 'L'.
bool parseSignature(std::string_view sig, std::string& args, char& result) {
  if (sig.empty() || sig[0] != '(') return false;
  size_t i = 1;
  args.clear();
  while (i < sig.size() && sig[i] != ')') {
    char kind = parseType(sig, i);
    // V is valid only as a result, so "(V)V" is refused.
    if (!kind || kind == 'V') return false;
    args.push_back(kind);
  }
  if (i >= sig.size()) return false;
  ++i;
  result = parseType(sig, i);
  // The result type must end the text: "()VI" is refused because i stops at 3 of 4.
  return result != 0 && i == sig.size();
}

// A zero byte is refused too, since c_str() would cut the name short there and JNI would look up a
// different one.
bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') return false;
  return true;
}

// Class and method names reach JNI as zero-terminated modified UTF-8; names of host classes
// and methods are plain ASCII, and anything else is taken as not found.
bool usableName(std::string_view s) { return !s.empty() && isAscii(s); }

// The class's name in slashes ("net/qerva/pobbly/PobblyMM"), or "" when it cannot be read.
std::string classNameOf(JNIEnv* env, jclass cls) {
  std::string out;
  jclass classClass = env->GetObjectClass(cls);
  jmethodID getName = env->GetMethodID(classClass, "getName", "()Ljava/lang/String;");
  // A failed lookup leaves an exception pending, which must be cleared before the caller's next
  // JNI call.
  if (!getName) {
    threw(env);
  } else if (auto name = static_cast<jstring>(env->CallObjectMethod(cls, getName)); !threw(env) && name) {
    if (const char* chars = env->GetStringUTFChars(name, nullptr)) {
      out = normaliseHostClassName(chars);
      env->ReleaseStringUTFChars(name, chars);
    }
    env->DeleteLocalRef(name);
  }
  env->DeleteLocalRef(classClass);
  return out;
}

}  // namespace

// Asked for on each use and not stored, because a JNIEnv belongs to one thread. A thread that is
// not attached to the VM gets nullptr, and the methods here then give an empty result.
JNIEnv* JniHostBridge::env() const {
  JNIEnv* env = nullptr;
  if (!vm_ || vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) return nullptr;
  return env;
}

// The caller still owns its local reference and has to delete it. A null object and a failed
// global reference both give an empty value.
HostValue JniHostBridge::wrap(JNIEnv* env, jobject object) const {
  if (!object) return {};
  jobject global = env->NewGlobalRef(object);
  if (!global) return {};
  return HostHandle(std::make_shared<JniRef>(vm_, global));
}

// The cast yields nullptr for a handle that is not a JniRef. The returned object is borrowed: it
// stays valid only while some host value holds the reference.
jobject JniHostBridge::unwrap(const HostValue& value) {
  const auto* handle = std::get_if<HostHandle>(&value);
  const auto* ref = handle ? dynamic_cast<const JniRef*>(handle->get()) : nullptr;
  return ref ? ref->object : nullptr;
}

std::optional<HostMethod> JniHostBridge::findStatic(std::string_view className, std::string_view name,
                                                    std::string_view signature) {
  JNIEnv* e = env();
  auto impl = std::make_shared<JniMethod>();
  const std::string cls = normaliseHostClassName(className);
  // Everything is checked before JNI is touched. A malformed signature ends here, and the kinds
  // that call relies on are filled in by the same step.
  if (!e || !usableName(cls) || !usableName(name) || !usableName(signature) ||
      !parseSignature(signature, impl->argKinds, impl->result))
    return std::nullopt;
  const std::string n(name), sig(signature);
  jclass local = e->FindClass(cls.c_str());
  if (threw(e) || !local) return std::nullopt;
  jmethodID id = e->GetStaticMethodID(local, n.c_str(), sig.c_str());
  if (threw(e) || !id) {
    e->DeleteLocalRef(local);
    return std::nullopt;
  }
  HostValue owner = wrap(e, local);
  e->DeleteLocalRef(local);
  // wrap can fail, and a method without its class reference could lose its ID if the class were
  // unloaded, so it counts as not found.
  if (!unwrap(owner)) return std::nullopt;
  impl->owner = std::static_pointer_cast<JniRef>(std::get<HostHandle>(owner));
  impl->id = id;
  return HostMethod{cls, n, sig, true, impl};
}

std::optional<HostMethod> JniHostBridge::findInstance(const HostValue& object, std::string_view name,
                                                      std::string_view signature) {
  JNIEnv* e = env();
  jobject obj = unwrap(object);
  auto impl = std::make_shared<JniMethod>();
  if (!e || !obj || !usableName(name) || !usableName(signature) ||
      !parseSignature(signature, impl->argKinds, impl->result))
    return std::nullopt;
  const std::string n(name), sig(signature);
  // Searches the object's runtime class, so methods it inherits are found as well.
  jclass local = e->GetObjectClass(obj);
  if (!local) return std::nullopt;
  jmethodID id = e->GetMethodID(local, n.c_str(), sig.c_str());
  if (threw(e) || !id) {
    e->DeleteLocalRef(local);
    return std::nullopt;
  }
  // Needs the local class reference, so it comes before the delete. It may give "", which does not
  // stop the lookup.
  std::string cls = classNameOf(e, local);
  HostValue owner = wrap(e, local);
  e->DeleteLocalRef(local);
  if (!unwrap(owner)) return std::nullopt;
  impl->owner = std::static_pointer_cast<JniRef>(std::get<HostHandle>(owner));
  impl->id = id;
  return HostMethod{cls, n, sig, false, impl};
}

HostValue JniHostBridge::call(const HostMethod& method, const HostValue* self, const std::vector<HostValue>& args) {
  JNIEnv* e = env();
  // An unchecked cast: method must come from findStatic or findInstance, which put a JniMethod in
  // impl.
  auto* m = static_cast<JniMethod*>(method.impl.get());
  // JNI reads as many arguments as the signature names, so a shorter list would make it read past
  // the end of values.
  if (!e || !m || !m->owner || !m->id || args.size() != m->argKinds.size()) return {};

  std::vector<jvalue> values(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const char kind = m->argKinds[i];
    if (kind == 'L') {
      // An empty host value is passed as Java null, so a string that could not be made reaches the
      // Java method as null.
      if (std::holds_alternative<std::monostate>(args[i])) {
        values[i].l = nullptr;
      } else if (jobject o = unwrap(args[i])) {
        values[i].l = o;
      } else {
        return {};  // not a Java object: passing it would crash the VM
      }
      continue;
    }
    // Primitives travel only as int32_t; an object or empty value in such a place cancels the
    // call.
    const auto* n = std::get_if<int32_t>(&args[i]);
    if (!n) return {};
    switch (kind) {
      case 'Z':
        values[i].z = *n ? JNI_TRUE : JNI_FALSE;
        break;
      case 'B':
        // Narrowing keeps the low bits: 300 arrives in Java as the byte 44.
        values[i].b = static_cast<jbyte>(*n);
        break;
      case 'C':
        values[i].c = static_cast<jchar>(*n);
        break;
      case 'S':
        values[i].s = static_cast<jshort>(*n);
        break;
      case 'I':
        values[i].i = *n;
        break;
      case 'J':
        values[i].j = *n;
        break;
      default:
        return {};  // F and D have no int32 form
    }
  }

  // The method's own global reference serves as the class, so no lookup by name is needed and an
  // attached native thread can make the call.
  jclass cls = static_cast<jclass>(m->owner->object);
  jobject receiver = nullptr;
  if (!method.isStatic) {
    receiver = self ? unwrap(*self) : nullptr;
    // A method ID may only be used on an object of its class; anything else is undefined.
    if (!receiver || !e->IsInstanceOf(receiver, cls)) return {};
  }
  const jvalue* a = values.data();
  HostValue result;
  jobject objectResult = nullptr;
  // Generic so that the JNI integer types share one path into int32_t; a boolean becomes 0 or 1,
  // which callers compare with 0.
  auto integer = [&](auto v) { result = static_cast<int32_t>(v); };
  switch (m->result) {
    case 'V':
      method.isStatic ? e->CallStaticVoidMethodA(cls, m->id, a) : e->CallVoidMethodA(receiver, m->id, a);
      break;
    case 'Z':
      integer(method.isStatic ? e->CallStaticBooleanMethodA(cls, m->id, a) : e->CallBooleanMethodA(receiver, m->id, a));
      break;
    case 'B':
      integer(method.isStatic ? e->CallStaticByteMethodA(cls, m->id, a) : e->CallByteMethodA(receiver, m->id, a));
      break;
    case 'C':
      integer(method.isStatic ? e->CallStaticCharMethodA(cls, m->id, a) : e->CallCharMethodA(receiver, m->id, a));
      break;
    case 'S':
      integer(method.isStatic ? e->CallStaticShortMethodA(cls, m->id, a) : e->CallShortMethodA(receiver, m->id, a));
      break;
    case 'I':
      integer(method.isStatic ? e->CallStaticIntMethodA(cls, m->id, a) : e->CallIntMethodA(receiver, m->id, a));
      break;
    case 'J':
      // Long, float and double methods do run, but their value is dropped and the result stays
      // empty, as for void.
      method.isStatic ? (void)e->CallStaticLongMethodA(cls, m->id, a) : (void)e->CallLongMethodA(receiver, m->id, a);
      break;
    case 'F':
      method.isStatic ? (void)e->CallStaticFloatMethodA(cls, m->id, a) : (void)e->CallFloatMethodA(receiver, m->id, a);
      break;
    case 'D':
      method.isStatic ? (void)e->CallStaticDoubleMethodA(cls, m->id, a)
                      : (void)e->CallDoubleMethodA(receiver, m->id, a);
      break;
    default:  // 'L'
      objectResult =
          method.isStatic ? e->CallStaticObjectMethodA(cls, m->id, a) : e->CallObjectMethodA(receiver, m->id, a);
      break;
  }
  // After an exception the returned value means nothing, so an integer already stored in result is
  // discarded too.
  if (threw(e)) {
    if (objectResult) e->DeleteLocalRef(objectResult);
    return {};
  }
  // A Java null leaves result empty, which looks the same to the caller as a failed call.
  if (objectResult) {
    result = wrap(e, objectResult);
    e->DeleteLocalRef(objectResult);
  }
  return result;
}

// Builds the text with Java's String(byte[], String) constructor, so real UTF-8 goes in, including
// zero bytes and four-byte characters, which NewStringUTF does not take in that form.
HostValue JniHostBridge::newString(std::string_view utf8) {
  JNIEnv* e = env();
  if (!e) return {};
  HostValue result;
  // Each step runs only if the one before gave something. One failure leaves the rest null, and
  // the single check on charset below covers the whole chain.
  jbyteArray bytes = e->NewByteArray(static_cast<jsize>(utf8.size()));
  jclass stringClass = bytes ? e->FindClass("java/lang/String") : nullptr;
  jmethodID init = stringClass ? e->GetMethodID(stringClass, "<init>", "([BLjava/lang/String;)V") : nullptr;
  jstring charset = init ? e->NewStringUTF("UTF-8") : nullptr;
  if (!threw(e) && charset) {
    e->SetByteArrayRegion(bytes, 0, static_cast<jsize>(utf8.size()), reinterpret_cast<const jbyte*>(utf8.data()));
    jobject s = threw(e) ? nullptr : e->NewObject(stringClass, init, bytes, charset);
    if (!threw(e) && s) result = wrap(e, s);
    if (s) e->DeleteLocalRef(s);
  }
  threw(e);
  for (jobject local : {static_cast<jobject>(charset), static_cast<jobject>(stringClass), static_cast<jobject>(bytes)})
    if (local) e->DeleteLocalRef(local);
  return result;
}

std::vector<char> JniHostBridge::getBytes(const HostValue& string, std::string_view charset) {
  JNIEnv* e = env();
  jobject s = unwrap(string);
  // The charset name goes to NewStringUTF, which expects modified UTF-8; plain ASCII is the same
  // in both.
  if (!e || !s || !usableName(charset)) return {};
  std::vector<char> out;
  jclass stringClass = e->FindClass("java/lang/String");
  if (threw(e) || !stringClass) return {};
  // An object that is not a String gets no method here, so the steps below are skipped and the
  // result is empty.
  jmethodID getBytes =
      e->IsInstanceOf(s, stringClass) ? e->GetMethodID(stringClass, "getBytes", "(Ljava/lang/String;)[B") : nullptr;
  const std::string cs(charset);
  jstring charsetName = getBytes && !threw(e) ? e->NewStringUTF(cs.c_str()) : nullptr;
  // An unknown charset throws UnsupportedEncodingException: no bytes.
  auto array =
      charsetName && !threw(e) ? static_cast<jbyteArray>(e->CallObjectMethod(s, getBytes, charsetName)) : nullptr;
  if (!threw(e) && array) {
    const jsize n = e->GetArrayLength(array);
    // An empty Java array skips the copy, so an empty string and a failure both return no bytes.
    if (jbyte* elements = n > 0 ? e->GetByteArrayElements(array, nullptr) : nullptr) {
      out.assign(reinterpret_cast<const char*>(elements), reinterpret_cast<const char*>(elements) + n);
      e->ReleaseByteArrayElements(array, elements, JNI_ABORT);  // read only: nothing to copy back
    }
  }
  // GetByteArrayElements can fail with an exception after the last check, so it is cleared here
  // before control returns.
  threw(e);
  for (jobject local :
       {static_cast<jobject>(array), static_cast<jobject>(charsetName), static_cast<jobject>(stringClass)})
    if (local) e->DeleteLocalRef(local);
  return out;
}

}  // namespace pobbly
