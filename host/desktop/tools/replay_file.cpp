// The replay file: its JSON text, and reading it back with every number checked against what
// a run can hold, so that a damaged or hand-made replay is refused with the reason instead of
// running for ever or playing something else.
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <variant>

#include "engine/core/whole_file.h"
#include "host/desktop/window/outside_text.h"
#include "host/desktop/tools/replay.h"

namespace pobbly {

using nlohmann::json;
using Kind = Director::InputEvent::Kind;

namespace {

// text() writes this key and version first and parse() demands both. The refusal message in
// parse() spells them out by hand, so it has to change with them.
constexpr const char* kFormatKey = "pobbly-replay";
constexpr int kFormatVersion = 1;
// Design points lie within the screen; this leaves room for touches far outside it while a
// float still holds them exactly enough.
constexpr double kMaxCoordinate = 1e6;

// These names are part of the file format: inputJson writes them and kindNamed compares against
// them. Changing one makes replays that already hold the old name unreadable.
const char* kindName(Kind k) {
  switch (k) {
    case Kind::Down:
      return "down";
    case Kind::Move:
      return "move";
    case Kind::Up:
      return "up";
    case Kind::Cancel:
      return "cancel";
    case Kind::Back:
      return "back";
    case Kind::Text:
      return "text";
    case Kind::Compose:
      return "compose";
    case Kind::Backspace:
      return "backspace";
    case Kind::Return:
      return "return";
    case Kind::ReplaceText:
      return "replaceText";
    case Kind::KeyDown:
      return "keyDown";
    case Kind::KeyUp:
      return "keyUp";
    case Kind::Pointer:
      return "pointer";
  }
  return "?";
}

std::optional<Kind> kindNamed(const std::string& s) {
  // The list is kept by hand. A kind that kindName knows but this list lacks would be written to a
  // replay and then refused on reading.
  for (Kind k : {Kind::Down, Kind::Move, Kind::Up, Kind::Cancel, Kind::Back, Kind::Text, Kind::Compose, Kind::Backspace,
                 Kind::Return, Kind::ReplaceText, Kind::KeyDown, Kind::KeyUp, Kind::Pointer})
    if (s == kindName(k)) return k;
  return std::nullopt;
}

// These three tests decide the shape of a row for both inputJson and inputFrom, so writer and
// reader stay in step. A kind in none of them, such as Back, has just a frame and a name.
bool isTouch(Kind k) { return k == Kind::Down || k == Kind::Move || k == Kind::Up || k == Kind::Cancel; }
bool carriesText(Kind k) { return k == Kind::Text || k == Kind::Compose || k == Kind::ReplaceText; }
bool isKey(Kind k) { return k == Kind::KeyDown || k == Kind::KeyUp; }

// A Down of finger 0 at (100, 250.5) taken by step 12 becomes [12,"down",0,100.0,250.5]. The third
// value is the text, the key or the finger, depending on the kind.
json inputJson(const ReplayLog::Input& in) {
  const auto& e = in.event;
  json row = json::array({in.frame, kindName(e.kind)});
  if (carriesText(e.kind)) row.push_back(e.text);
  // Keys are stored by name, so the file does not depend on the numeric values of Key.
  if (isKey(e.kind)) row.push_back(std::string(keyName(static_cast<Key>(e.id))));
  if (!isTouch(e.kind)) return row;
  row.push_back(e.id);
  if (e.kind != Kind::Cancel) {
    // Floats go through doubles and back exactly.
    row.push_back(static_cast<double>(e.p.x));
    row.push_back(static_cast<double>(e.p.y));
  }
  return row;
}

// The exception ends in the catch of parse(), which puts the file's name before the message.
// Callers can therefore go on as if the value were good, but must run inside that try.
[[noreturn]] void refuse(const std::string& message) { throw std::runtime_error(message); }

// A short form of a JSON value for messages.
std::string shown(const json& v) { return printable(v.dump(-1, ' ', false, json::error_handler_t::replace)); }

// A whole number within [lo, hi]; `what` names it in the message.
template <class T>
T integer(const json& v, const std::string& what, T lo = std::numeric_limits<T>::min(),
          T hi = std::numeric_limits<T>::max()) {
  // The std::cmp functions compare by mathematical value whatever the signedness, so -1 is below 0
  // even when T is unsigned instead of turning into a huge number.
  auto within = [&](auto n) { return std::cmp_greater_equal(n, lo) && std::cmp_less_equal(n, hi); };
  // The unsigned test has to come first, because is_number_integer is also true for unsigned
  // values, and reading one above the int64_t maximum as signed would change it. A number written
  // as 3.0 is a float and is refused.
  bool fits = v.is_number_unsigned()  ? within(v.get<uint64_t>())
              : v.is_number_integer() ? within(v.get<int64_t>())
                                      : false;
  if (!fits)
    refuse(what + " is " + shown(v) + ", not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return v.get<T>();
}

std::string textValue(const json& v, const std::string& what) {
  if (!v.is_string()) refuse(what + " is " + shown(v) + ", not a text");
  return v.get<std::string>();
}

const json& array(const json& v, const std::string& what) {
  if (!v.is_array()) refuse(what + " is " + shown(v) + ", not a list");
  return v;
}

// Only a missing value is refused; extra values at the end of a row are ignored.
const json& element(const json& row, size_t i, const std::string& what) {
  if (i >= row.size()) refuse(what + " has " + std::to_string(row.size()) + " values, too few");
  return row[i];
}

float coordinate(const json& v, const std::string& what) {
  // The limit itself passes on both sides. The negated comparison would also refuse a NaN, which a
  // plain > test would let through.
  if (!v.is_number() || !(std::fabs(v.get<double>()) <= kMaxCoordinate))
    refuse(what + " is " + shown(v) + ", not a design point coordinate");
  return static_cast<float>(v.get<double>());
}

// A row's frame: no later than the run's last frame, and no earlier than the row before it.
uint64_t frameOf(const json& row, const std::string& what, uint64_t frames, uint64_t& previous) {
  // Equal frames are allowed, since one step can take several events: 5, 5, 8 passes and 5, 8, 7
  // is refused. ReplayPlayer walks its lists forward with one index, so a row out of order would
  // hold back or delay its neighbours.
  uint64_t f = integer<uint64_t>(element(row, 0, what), what + "'s frame", 0, frames);
  if (f < previous) refuse(what + " at frame " + std::to_string(f) + " comes after frame " + std::to_string(previous));
  previous = f;
  return f;
}

ReplayLog::Input inputFrom(const json& row, const std::string& what, uint64_t frames, uint64_t& previous) {
  array(row, what);
  uint64_t frame = frameOf(row, what, frames, previous);
  std::string name = textValue(element(row, 1, what), what + "'s kind");
  auto kind = kindNamed(name);
  if (!kind) refuse("unknown input event " + printable(name));
  // The finger 0 and the empty point stay in place for kinds that carry neither; a Cancel gets its
  // finger below but no point.
  ReplayLog::Input in{frame, {*kind, 0, {}}};
  if (carriesText(*kind)) in.event.text = textValue(element(row, 2, what), what + "'s text");
  if (isKey(*kind)) {
    const std::string name = textValue(element(row, 2, what), what + "'s key");
    auto key = keyNamed(name);
    if (!key) refuse("unknown key " + printable(name));
    in.event.id = static_cast<int>(*key);
  }
  if (!isTouch(*kind)) return in;
  in.event.id = integer<int>(element(row, 2, what), what + "'s finger");
  if (*kind != Kind::Cancel)
    in.event.p = {coordinate(element(row, 3, what), what + "'s x"), coordinate(element(row, 4, what), what + "'s y")};
  return in;
}

const json& member(const json& j, const char* key) {
  auto it = j.find(key);
  // The key is looked up with find because operator[] on a const json object requires that the key
  // exists.
  if (it == j.end()) refuse(std::string("key '") + key + "' not found");
  return *it;
}

}  // namespace

std::string ReplayLog::text() const {
  json s = json::object();
  for (const auto& [key, value] : settings) s[key] = std::visit([](const auto& v) { return json(v); }, value);
  json c = json::array(), in = json::array(), life = json::array(), replies = json::array();
  for (const auto& ch : clock) c.push_back({ch.frame, ch.reading, ch.seconds});
  for (const auto& e : input) in.push_back(inputJson(e));
  for (const auto& l : lifecycle) life.push_back({l.frame, l.background ? "background" : "foreground"});
  for (const auto& r : http) replies.push_back({r.frame, r.request, r.succeeded, r.status, r.body, r.error});

  // By default dump throws on text that is not valid UTF-8. The replace handler writes a
  // replacement character for the bad bytes, so one odd string does not cost the whole replay.
  auto dumped = [](const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); };
  std::ostringstream out;
  // The outer object is put together by hand to control its line breaks. Settings are always
  // written, so each list after them can begin with a comma.
  out << "{\"" << kFormatKey << "\": " << kFormatVersion << ",\n\"frames\": " << frames << ",\n";
  if (!deviceId.empty()) out << "\"deviceId\": " << dumped(deviceId) << ",\n";
  out << "\"settings\": " << dumped(s);
  // One event a line keeps a replay readable and its diffs small.
  for (auto [name, rows] :
       {std::pair{"clock", &c}, std::pair{"input", &in}, std::pair{"lifecycle", &life}, std::pair{"http", &replies}}) {
    out << ",\n\"" << name << "\": [";
    for (size_t i = 0; i < rows->size(); ++i) out << (i ? ",\n" : "\n") << dumped((*rows)[i]);
    // An empty list becomes [] on one line; otherwise the closing bracket gets its own line.
    out << (rows->empty() ? "]" : "\n]");
  }
  out << "}\n";
  return out.str();
}

bool ReplayLog::save(const std::string& path, std::string* error) const {
  std::string why;
  if (writeWholeFile(path, text(), why)) return true;
  if (error) *error = "cannot write the replay " + why;
  return false;
}

std::optional<ReplayLog> ReplayLog::parse(std::string_view textIn, const std::string& file, std::string* error) {
  try {
    json j = json::parse(textIn);
    if (!j.is_object() || !j.contains(kFormatKey) || j[kFormatKey] != kFormatVersion)
      refuse("not a replay of this program (no \"pobbly-replay\": 1)");
    ReplayLog log;
    const json& settings = member(j, "settings");
    if (!settings.is_object()) refuse("settings is " + shown(settings) + ", not an object");
    // The stored type follows the JSON type: true stays a bool and 1 an int32_t. A whole number
    // beyond int32_t, such as 2147483648, is refused, and so is 1.5.
    for (const auto& [key, value] : settings.items()) {
      const std::string what = "settings key " + printable(key);
      if (value.is_boolean())
        log.settings[key] = value.get<bool>();
      else if (value.is_number_integer())
        log.settings[key] = integer<int32_t>(value, what);
      else if (value.is_string())
        log.settings[key] = value.get<std::string>();
      else
        refuse(what + " has no int, bool or string value");
    }
    if (j.contains("deviceId")) log.deviceId = textValue(j["deviceId"], "deviceId");
    // The frame count is read before the lists because frameOf uses it as the upper bound for
    // their rows.
    log.frames = integer<uint64_t>(member(j, "frames"), "frames", 0, kMaxReplayFrames);
    uint64_t previous = 0;
    size_t n = 0;
    for (const auto& c : array(member(j, "clock"), "clock")) {
      std::string what = "clock change " + std::to_string(++n);
      array(c, what);
      uint64_t frame = frameOf(c, what, log.frames, previous);
      log.clock.push_back({frame, integer<uint32_t>(element(c, 1, what), what + "'s reading"),
                           integer<int64_t>(element(c, 2, what), what + "'s seconds")});
    }
    // Each list has its own order and count. Without the reset, a first input at frame 3 would be
    // refused after a clock change at frame 90.
    previous = 0, n = 0;
    for (const auto& e : array(member(j, "input"), "input"))
      log.input.push_back(inputFrom(e, "input event " + std::to_string(++n), log.frames, previous));
    previous = 0, n = 0;
    for (const auto& l : array(member(j, "lifecycle"), "lifecycle")) {
      std::string what = "lifecycle event " + std::to_string(++n);
      array(l, what);
      uint64_t frame = frameOf(l, what, log.frames, previous);
      std::string kind = textValue(element(l, 1, what), what + "'s kind");
      if (kind != "background" && kind != "foreground") refuse("unknown lifecycle event " + printable(kind));
      log.lifecycle.push_back({frame, kind == "background"});
    }
    // Replays recorded before replies were kept have none.
    previous = 0, n = 0;
    if (j.contains("http"))
      for (const auto& r : array(j["http"], "http")) {
        std::string what = "HTTP reply " + std::to_string(++n);
        array(r, what);
        uint64_t frame = frameOf(r, what, log.frames, previous);
        // Only the frames have to be in order; replies may answer requests in any order.
        uint64_t request = integer<uint64_t>(element(r, 1, what), what + "'s request", 1);
        const json& ok = element(r, 2, what);
        if (!ok.is_boolean()) refuse(what + "'s success is " + shown(ok) + ", not true or false");
        long status = integer<long>(element(r, 3, what), what + "'s status", 0, 999);
        log.http.push_back({frame, request, ok.get<bool>(), status, textValue(element(r, 4, what), what + "'s body"),
                            textValue(element(r, 5, what), what + "'s error")});
      }
    // A refusal in any row skips this return, so a caller gets a whole log or none.
    return log;
  } catch (const std::exception& e) {
    // The parser's own messages repeat the bytes it stopped at.
    if (error) *error = printable(file, 200) + ": " + printable(e.what(), 200);
    return std::nullopt;
  }
}

std::optional<ReplayLog> ReplayLog::load(const std::string& path, std::string* error, bool* unreadable) {
  std::string text, why;
  ReadResult read = readBoundedFile(path, kMaxReplayBytes, text, why);
  // The flag is set before parsing, so it is false both for a file that parse() refuses and for a
  // good one.
  if (unreadable) *unreadable = read == ReadResult::Unreadable;
  if (read != ReadResult::Ok) {
    // Any other failed read passes its reason on as it stands, without the "cannot read" wording.
    if (error) *error = read == ReadResult::Unreadable ? "cannot read the replay " + why : why;
    return std::nullopt;
  }
  return parse(text, path, error);
}

}  // namespace pobbly
