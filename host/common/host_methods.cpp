/*
 * Answers calls on one Java-style host class from a HostMethods object: a call through the bridge
 * runs a lambda that unpacks the arguments, asks the host and wraps text answers as bridge
 * strings. The lambdas hold the host by reference and keep no results, so a repeated call asks it
 * again. The text for sharing a score is also built here.
 */
#include "host/common/host_methods.h"

#include <optional>
#include <vector>

#include "engine/services/host_bridge.h"

namespace pobbly {

void installHostMethods(RegistryHostBridge& bridge, HostMethods& host) {
  using Args = std::vector<HostValue>;
  const char* cls = HostMethods::kHostClass;
  bridge.registerStatic(cls, "getItem", "()Ljava/lang/String;",
                        [&host](RegistryHostBridge& b, const Args&) { return b.newString(host.deviceId()); });
  bridge.registerStatic(cls, "getTime", "()Ljava/lang/String;",
                        [&host](RegistryHostBridge& b, const Args&) { return b.newString(host.timeStamp()); });
  bridge.registerStatic(cls, "getSign", "()Ljava/lang/String;",
                        [&host](RegistryHostBridge& b, const Args&) { return b.newString(host.querySignature()); });
  bridge.registerStatic(cls, "setSign", "(Ljava/lang/String;I)Ljava/lang/String;",
                        [&host](RegistryHostBridge& b, const Args& args) {
                          // Count and type are both checked before use: with one argument, or a
                          // score that is not an int32_t, score stays null and the caller gets an
                          // empty string without the host signing anything.
                          const std::optional<std::string> name = args.size() > 0 ? b.text(args[0]) : std::nullopt;
                          const int32_t* score = args.size() > 1 ? std::get_if<int32_t>(&args[1]) : nullptr;
                          if (!name || !score) return b.newString("");
                          return b.newString(host.uploadSignature(*name, *score));
                        });
  bridge.registerStatic(cls, "proofSign", "(Ljava/lang/String;)Ljava/lang/String;",
                        [&host](RegistryHostBridge& b, const Args& args) {
                          const std::optional<std::string> sha = args.size() > 0 ? b.text(args[0]) : std::nullopt;
                          if (!sha) return b.newString("");
                          return b.newString(host.proofSignature(*sha));
                        });
  bridge.registerStatic(cls, "returnObject", "()Ljava/lang/Object;",
                        [cls](RegistryHostBridge& b, const Args&) { return b.newObject(cls); });
  bridge.registerStatic(cls, "shareNote", "()Ljava/lang/String;",
                        [&host](RegistryHostBridge& b, const Args&) { return b.newString(host.shareNote()); });
  for (const char* method : {"ShareFriendS", "ShareQuan"}) {
    // method is copied for the same reason: each registration keeps its own literal, so the host
    // can tell the two share calls apart.
    bridge.registerInstance(cls, method, "(I)V",
                            [&host, method](RegistryHostBridge&, const HostValue&, const Args& args) {
                              const int32_t* score = args.empty() ? nullptr : std::get_if<int32_t>(&args[0]);
                              if (score) host.share(method, *score);
                              return HostValue{};
                            });
  }
}

std::string shareText(int32_t score) { return "我在 Pobbly 里得了 " + std::to_string(score) + " 分，快来挑战我吧！"; }

}  // namespace pobbly
