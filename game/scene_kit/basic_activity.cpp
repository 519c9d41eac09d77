/*
 * Gives scenes their sprites, their sounds and the host's texts. The host getters all end in
 * callHostText, which finds a static method on kHostClass, calls it and has JstringToChar copy the
 * answer; a missing method or an empty answer comes back as null, so callers must check before
 * reading.
 */
#include "game/scene_kit/basic_activity.h"

#include <cstring>

#include "engine/core/director.h"
#include "engine/render/sprite.h"
#include "engine/services/audio.h"
#include "engine/services/log.h"
#include "engine/services/settings_store.h"
#include "game/store/keys.h"

namespace pobbly {

Sprite* BasicActivity::addSprite(const std::string& path, Vec2 position, int z) {
  auto sprite = Sprite::create(director_, path);
  if (!sprite) return nullptr;
  sprite->setPosition(position);
  // Taken before the move, which leaves the shared pointer empty. The caller gets a plain pointer
  // that does not keep the sprite alive.
  Sprite* raw = sprite.get();
  addChild(std::move(sprite), z);
  return raw;
}

void BasicActivity::playSoundEffect(const std::string& path) {
  // The switch is read at each call, and a missing setting counts as on. With it off, a request
  // for one effect also silences those still playing.
  if (director_.settings().getBool(keys::kSoundisOpen, true))
    director_.audio().playEffect(path);
  else
    director_.audio().stopAllEffects();
}

void BasicActivity::playBackgroundMusic(const std::string& path, bool loop) {
  if (director_.settings().getBool(keys::kMusicisOpen, true))
    director_.audio().playBackgroundMusic(path, loop);
  else
    director_.audio().stopBackgroundMusic();
}

std::unique_ptr<char[]> BasicActivity::JstringToChar(HostBridge& environment, const HostValue& hostString) {
  std::vector<char> bytes = environment.getBytes(hostString, "utf-8");
  // Null stands for empty text, so callers cannot tell it from a missing method.
  if (bytes.empty()) return nullptr;
  // One byte more for the terminator: 15 bytes of text take a buffer of 16. A zero byte inside the
  // text would end it early for readers of a C string.
  auto out = std::make_unique<char[]>(bytes.size() + 1);
  std::memcpy(out.get(), bytes.data(), bytes.size());
  out[bytes.size()] = '\0';
  return out;
}

std::unique_ptr<char[]> BasicActivity::callHostText(const char* method, const char* signature,
                                                    const std::vector<HostValue>& args) {
  HostBridge& host = director_.host();
  auto m = host.findStatic(kHostClass, method, signature);
  if (!m) return nullptr;
  // The method is static, so no receiver is passed.
  HostValue result = host.call(*m, nullptr, args);
  auto text = JstringToChar(host, result);
  // Identifiers and signatures are credentials of the rank requests: the log says only that
  // the call answered, never what it answered.
  director_.log().write(std::string(method) + (text ? " answered" : " answered nothing"));
  return text;
}

std::unique_ptr<char[]> BasicActivity::getImei() { return callHostText("getItem", "()Ljava/lang/String;", {}); }
std::unique_ptr<char[]> BasicActivity::getTime() { return callHostText("getTime", "()Ljava/lang/String;", {}); }
std::unique_ptr<char[]> BasicActivity::getSign() { return callHostText("getSign", "()Ljava/lang/String;", {}); }

// Signs the stored name and best score, not values handed in. A caller that sends them along must
// read the same settings, with no change to either in between.
std::unique_ptr<char[]> BasicActivity::getSetSign() {
  auto& settings = director_.settings();
  std::string name = settings.getString(keys::kName, "Jim");
  int32_t best = settings.getInt(keys::kMaxNum, 0);
  HostBridge& host = director_.host();
  auto m = host.findStatic(kHostClass, "setSign", "(Ljava/lang/String;I)Ljava/lang/String;");
  // Checked before newString runs, so a host without the method is not asked to make a string;
  // callHostText then looks the method up again.
  if (!m) return nullptr;
  // The arguments follow the signature text: the string first, then the int.
  return callHostText("setSign", "(Ljava/lang/String;I)Ljava/lang/String;", {host.newString(name), best});
}

std::unique_ptr<char[]> BasicActivity::getProofSign(const std::string& proofSha256) {
  HostBridge& host = director_.host();
  // A host without proofSign yields null here, before any string is made or anything logged.
  if (!host.findStatic(kHostClass, "proofSign", "(Ljava/lang/String;)Ljava/lang/String;")) return nullptr;
  return callHostText("proofSign", "(Ljava/lang/String;)Ljava/lang/String;", {host.newString(proofSha256)});
}

}  // namespace pobbly
