/*
 * Exercises an in-memory bridge that stands in for calls to Java: values are made and read back as
 * text, and functions are registered under a class, name and signature, looked up, and then
 * called. A lookup yields a method only when all three parts match, with dotted and slashed class
 * names treated alike. A call takes the found method, the object for an instance method or a null
 * pointer for a static one, and the arguments, and it leaves a record that the tests read back in
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/host_bridge.h"

namespace pobbly {
namespace {

// The slashed form, which is what lookups report back whichever spelling was used to register or
// search.
constexpr const char* kClass = "net/qerva/pobbly/PobblyMM";
constexpr const char* kStringSig = "()Ljava/lang/String;";

// Gathers the bytes into a string for easy comparison; a refused charset and an empty string both
// come out as "", so tests that must tell them apart use text() instead.
std::string bytesOf(RegistryHostBridge& bridge, const HostValue& v, const char* charset = "utf-8") {
  std::vector<char> b = bridge.getBytes(v, charset);
  return std::string(b.begin(), b.end());
}

TEST(HostClassName, DotsBecomeSlashes) {
  // The mixed form, dots in the package and a slash before the class, has to work as well as the
  // two pure ones.
  EXPECT_EQ(normaliseHostClassName("net.qerva.pobbly/PobblyMM"), "net/qerva/pobbly/PobblyMM");
  EXPECT_EQ(normaliseHostClassName("net.qerva.pobbly.PobblyMM"), "net/qerva/pobbly/PobblyMM");
  EXPECT_EQ(normaliseHostClassName("net/qerva/pobbly/PobblyMM"), "net/qerva/pobbly/PobblyMM");
}

// Strings are held as UTF-16, so every round trip goes through a real conversion.
TEST(RegistryHostBridgeStrings, RoundTripThroughUtf16) {
  RegistryHostBridge bridge;
  // The explicit length of 6 keeps the text after the embedded zero, which a plain literal would
  // lose. The emoji lies above U+FFFF, so it takes two UTF-16 units and tests the pairing in both
  // directions.
  const std::vector<std::string> cases = {
      "Jim", "小明的分数", "a&b c=d", "😀 emoji outside the basic plane", std::string("nul\0in", 6)};
  for (const std::string& text : cases) {
    HostValue s = bridge.newString(text);
    EXPECT_EQ(bytesOf(bridge, s), text);
    EXPECT_EQ(bridge.text(s), text);
  }
}

TEST(RegistryHostBridgeStrings, ChineseTextGivesItsUtf8Bytes) {
  RegistryHostBridge bridge;
  HostValue s = bridge.newString("黑体");
  // Two characters of three UTF-8 bytes each, compared as raw bytes so that a wrong conversion
  // cannot hide behind a matching reverse one.
  EXPECT_EQ(bridge.getBytes(s, "utf-8"),
            (std::vector<char>{'\xE9', '\xBB', '\x91', '\xE4', '\xBD', '\x93'}));
}

TEST(RegistryHostBridgeStrings, EmptyStringGivesNoBytes) {
  RegistryHostBridge bridge;
  HostValue s = bridge.newString("");
  EXPECT_TRUE(bridge.getBytes(s, "utf-8").empty());
  EXPECT_EQ(bridge.text(s), "");  // still a string, just an empty one
}

TEST(RegistryHostBridgeStrings, CharsetNameIsCaseInsensitiveAndOthersGiveNothing) {
  RegistryHostBridge bridge;
  HostValue s = bridge.newString("分");
  EXPECT_EQ(bytesOf(bridge, s, "UTF-8"), "分");
  EXPECT_EQ(bytesOf(bridge, s, "Utf-8"), "分");
  EXPECT_EQ(bytesOf(bridge, s, "gbk"), "");
  EXPECT_EQ(bytesOf(bridge, s, "utf-16"), "");
}

TEST(RegistryHostBridgeStrings, NonStringsHaveNoBytesOrText) {
  RegistryHostBridge bridge;
  // The four kinds of non-string: no value at all, an integer, an object and a handle that refers
  // to nothing. Text is absent for each of them, unlike the empty text of an empty string.
  for (const HostValue& v : {HostValue{}, HostValue{int32_t{7}}, bridge.newObject(kClass),
                             HostValue{HostHandle{}}}) {
    EXPECT_TRUE(bridge.getBytes(v, "utf-8").empty());
    EXPECT_EQ(bridge.text(v), std::nullopt);
  }
}

// Malformed input becomes U+FFFD per bad sequence, as a Java string made from those bytes.
TEST(RegistryHostBridgeStrings, MalformedUtf8BecomesReplacementCharacters) {
  RegistryHostBridge bridge;
  // The three UTF-8 bytes of U+FFFD.
  const std::string r = "\xEF\xBF\xBD";
  // A sequence that starts well and is cut short counts as one error, so E5 B0 gives one
  // replacement. In ED A0 80 the second byte is already outside the range allowed after ED, so
  // each of the three bytes is replaced alone. The literal with FF is split in two because a
  // following b would be read as part of the hex escape.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\xFF" "b", "a" + r + "b"},               // a byte that never starts a sequence
      {"\xE5\xB0", r},                            // truncated at the end
      {"\xE5\xB0x", r + "x"},                     // cut short by an ASCII byte
      {"\xC0\xAF", r + r},                        // overlong '/'
      {"\xED\xA0\x80", r + r + r},                // an encoded surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},        // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(bridge.text(bridge.newString(c.in)), c.out) << c.out.size();
}

// Registers two static methods and one instance method on the same class, spelling its name in
// different ways so that registration has to normalise it too.
class RegistryHostBridgeMethods : public testing::Test {
 protected:
  void SetUp() override {
    bridge.registerStatic(kClass, "getItem", kStringSig,
                          [](RegistryHostBridge& b, const std::vector<HostValue>&) {
                            return b.newString("device");
                          });
    bridge.registerStatic("net.qerva.pobbly.PobblyMM", "returnObject", "()Ljava/lang/Object;",
                          [](RegistryHostBridge& b, const std::vector<HostValue>&) {
                            // The object carries the mixed spelling of the class, so finding an
                            // instance method on it later depends on the name being normalised
                            // here as well.
                            return b.newObject("net.qerva.pobbly/PobblyMM");
                          });
    bridge.registerInstance(kClass, "ShareQuan", "(I)V",
                            [this](RegistryHostBridge&, const HostValue&,
                                   const std::vector<HostValue>& args) {
                              // Keeps the argument for the test to inspect; at() and get() throw
                              // if it is absent or not a 32-bit integer, so a wrongly passed
                              // argument cannot go unnoticed.
                              shared.push_back(std::get<int32_t>(args.at(0)));
                              return HostValue{};
                            });
  }

  RegistryHostBridge bridge;
  std::vector<int32_t> shared;
};

TEST_F(RegistryHostBridgeMethods, DottedAndSlashedClassNamesFindTheSameMethod) {
  auto slashed = bridge.findStatic("net/qerva/pobbly/PobblyMM", "returnObject", "()Ljava/lang/Object;");
  auto dotted = bridge.findStatic("net.qerva.pobbly/PobblyMM", "returnObject", "()Ljava/lang/Object;");
  ASSERT_TRUE(slashed && dotted);
  EXPECT_EQ(slashed->className, "net/qerva/pobbly/PobblyMM");
  EXPECT_EQ(dotted->className, slashed->className);
  // Equal class names alone would not show that both lookups reached the same registration, so the
  // implementation is compared too.
  EXPECT_EQ(dotted->impl, slashed->impl);
  EXPECT_TRUE(bridge.findStatic("net.qerva.pobbly.PobblyMM", "getItem", kStringSig));
}

TEST_F(RegistryHostBridgeMethods, MissingMethodWrongSignatureOrWrongClassIsNotFound) {
  EXPECT_FALSE(bridge.findStatic(kClass, "getTime", kStringSig));                 // missing
  EXPECT_FALSE(bridge.findStatic(kClass, "getItem", "()Ljava/lang/Object;"));     // wrong signature
  EXPECT_FALSE(bridge.findStatic(kClass, "getItem", "()Ljava/lang/String"));      // no ';'
  EXPECT_FALSE(bridge.findStatic("net/qerva/pobbly/Other", "getItem", kStringSig));  // wrong class
  EXPECT_FALSE(bridge.findStatic(kClass, "ShareQuan", "(I)V"));  // instance methods are not static
  EXPECT_TRUE(bridge.calls().empty()) << "a lookup must not call anything";
}

TEST_F(RegistryHostBridgeMethods, InstanceMethodsAreFoundOnTheObjectsClass) {
  HostValue own = bridge.newObject(kClass);
  HostValue other = bridge.newObject("net/qerva/pobbly/Other");
  EXPECT_TRUE(bridge.findInstance(own, "ShareQuan", "(I)V"));
  EXPECT_FALSE(bridge.findInstance(own, "ShareQuan", "(J)V"));
  EXPECT_FALSE(bridge.findInstance(own, "ShareFriendS", "(I)V"));
  EXPECT_FALSE(bridge.findInstance(other, "ShareQuan", "(I)V"));
  // A string whose text is the class name is still a string, not an object of that class.
  EXPECT_FALSE(bridge.findInstance(bridge.newString(kClass), "ShareQuan", "(I)V"));
  EXPECT_FALSE(bridge.findInstance(HostValue{}, "ShareQuan", "(I)V"));
  EXPECT_FALSE(bridge.findInstance(own, "getItem", kStringSig)) << "static methods are not instance ones";
}

TEST_F(RegistryHostBridgeMethods, CallsInvokeAndAreRecordedInOrder) {
  auto getItem = bridge.findStatic(kClass, "getItem", kStringSig);
  ASSERT_TRUE(getItem);
  EXPECT_EQ(bridge.text(bridge.call(*getItem, nullptr, {})), "device");

  auto returnObject = bridge.findStatic(kClass, "returnObject", "()Ljava/lang/Object;");
  ASSERT_TRUE(returnObject);
  // The object returned by the static call becomes the receiver of the instance calls, so this
  // follows a value through the bridge from one call to the next.
  HostValue object = bridge.call(*returnObject, nullptr, {});
  auto share = bridge.findInstance(object, "ShareQuan", "(I)V");
  ASSERT_TRUE(share);
  bridge.call(*share, &object, {HostValue{int32_t{0}}});
  bridge.call(*share, &object, {HostValue{int32_t{-5}}});
  EXPECT_EQ(shared, (std::vector<int32_t>{0, -5}));

  // Two static and two instance calls, in the order they ran; the lookups between them leave no
  // record. Integers are recorded as decimal text, so -5 reads "-5".
  ASSERT_EQ(bridge.calls().size(), 4u);
  EXPECT_EQ(bridge.calls()[0].name, "getItem");
  EXPECT_EQ(bridge.calls()[1].name, "returnObject");
  EXPECT_EQ(bridge.calls()[2].className, kClass);
  EXPECT_EQ(bridge.calls()[2].signature, "(I)V");
  EXPECT_EQ(bridge.calls()[2].args, std::vector<std::string>{"0"});
  EXPECT_EQ(bridge.calls()[3].args, std::vector<std::string>{"-5"});
}

TEST_F(RegistryHostBridgeMethods, RecordsShowStringsAsTextAndObjectsAsPlaceholders) {
  std::vector<std::string> seen;
  bridge.registerStatic(kClass, "setSign", "(Ljava/lang/String;I)Ljava/lang/String;",
                        [](RegistryHostBridge& b, const std::vector<HostValue>&) {
                          return b.newString("sig");
                        });
  auto setSign = bridge.findStatic(kClass, "setSign", "(Ljava/lang/String;I)Ljava/lang/String;");
  ASSERT_TRUE(setSign);
  // Four values are passed where the signature names two: the record follows the values handed
  // over, which lets one call show the text, number, object and null forms together.
  bridge.call(*setSign, nullptr,
              {bridge.newString("小明"), HostValue{int32_t{1200}}, bridge.newObject(kClass), HostValue{}});
  ASSERT_EQ(bridge.calls().size(), 1u);
  EXPECT_EQ(bridge.calls()[0].args,
            (std::vector<std::string>{"小明", "1200", "<object>", "<null>"}));
}

TEST_F(RegistryHostBridgeMethods, InstanceCallWithoutItsObjectDoesNotRun) {
  HostValue object = bridge.newObject(kClass);
  // The lookup uses a real object, so the method itself is valid and only the receiver given to
  // the calls below is wrong.
  auto share = bridge.findInstance(object, "ShareQuan", "(I)V");
  ASSERT_TRUE(share);
  bridge.call(*share, nullptr, {HostValue{int32_t{3}}});
  HostValue notAnObject{int32_t{1}};
  bridge.call(*share, &notAnObject, {HostValue{int32_t{4}}});
  EXPECT_TRUE(shared.empty());
}

}  // namespace
}  // namespace pobbly
