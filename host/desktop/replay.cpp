#include "host/desktop/replay.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <variant>

#include "host/desktop/desktop_host.h"

namespace pobbly {

using nlohmann::json;
using Kind = Director::InputEvent::Kind;

namespace {

constexpr const char* kFormatKey = "pobbly-replay";
constexpr int kFormatVersion = 1;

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
  }
  return "?";
}

std::optional<Kind> kindNamed(const std::string& s) {
  for (Kind k : {Kind::Down, Kind::Move, Kind::Up, Kind::Cancel, Kind::Back, Kind::Text, Kind::Compose, Kind::Backspace,
                 Kind::Return, Kind::ReplaceText})
    if (s == kindName(k)) return k;
  return std::nullopt;
}

bool isTouch(Kind k) { return k == Kind::Down || k == Kind::Move || k == Kind::Up || k == Kind::Cancel; }

json inputJson(const ReplayLog::Input& in) {
  const auto& e = in.event;
  json row = json::array({in.frame, kindName(e.kind)});
  if (e.kind == Kind::Text || e.kind == Kind::Compose || e.kind == Kind::ReplaceText) row.push_back(e.text);
  if (!isTouch(e.kind)) return row;
  row.push_back(e.id);
  if (e.kind != Kind::Cancel) {
    // Floats go through doubles and back exactly.
    row.push_back(static_cast<double>(e.p.x));
    row.push_back(static_cast<double>(e.p.y));
  }
  return row;
}

ReplayLog::Input inputFrom(const json& row) {
  auto kind = kindNamed(row.at(1).get<std::string>());
  if (!kind) throw std::runtime_error("unknown input event " + row.at(1).get<std::string>());
  ReplayLog::Input in{row.at(0).get<uint64_t>(), {*kind, 0, {}}};
  if (*kind == Kind::Text || *kind == Kind::Compose || *kind == Kind::ReplaceText)
    in.event.text = row.at(2).get<std::string>();
  if (!isTouch(*kind)) return in;
  in.event.id = row.at(2).get<int>();
  if (*kind != Kind::Cancel)
    in.event.p = {static_cast<float>(row.at(3).get<double>()), static_cast<float>(row.at(4).get<double>())};
  return in;
}

}  // namespace

bool ReplayLog::save(const std::string& path, std::string* error) const {
  json s = json::object();
  for (const auto& [key, value] : settings) s[key] = std::visit([](const auto& v) { return json(v); }, value);
  json c = json::array(), in = json::array(), life = json::array(), replies = json::array();
  for (const auto& ch : clock) c.push_back({ch.frame, ch.reading, ch.seconds});
  for (const auto& e : input) in.push_back(inputJson(e));
  for (const auto& l : lifecycle) life.push_back({l.frame, l.background ? "background" : "foreground"});
  for (const auto& r : http) replies.push_back({r.frame, r.request, r.succeeded, r.status, r.body, r.error});

  auto text = [](const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); };
  std::ostringstream out;
  out << "{\"" << kFormatKey << "\": " << kFormatVersion << ",\n\"frames\": " << frames << ",\n";
  if (!deviceId.empty()) out << "\"deviceId\": " << text(deviceId) << ",\n";
  out << "\"settings\": " << text(s);
  // One event a line keeps a replay readable and its diffs small.
  for (auto [name, rows] :
       {std::pair{"clock", &c}, std::pair{"input", &in}, std::pair{"lifecycle", &life}, std::pair{"http", &replies}}) {
    out << ",\n\"" << name << "\": [";
    for (size_t i = 0; i < rows->size(); ++i) out << (i ? ",\n" : "\n") << text((*rows)[i]);
    out << (rows->empty() ? "]" : "\n]");
  }
  out << "}\n";

  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file << out.str();
  if (!file) {
    if (error) *error = "cannot write the replay " + path;
    return false;
  }
  return true;
}

std::optional<ReplayLog> ReplayLog::load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot read the replay";
    return std::nullopt;
  }
  try {
    json j = json::parse(in);
    if (!j.is_object() || j.value(kFormatKey, 0) != kFormatVersion)
      throw std::runtime_error("not a replay of this program (no \"pobbly-replay\": 1)");
    ReplayLog log;
    for (const auto& [key, value] : j.at("settings").items()) {
      if (value.is_boolean())
        log.settings[key] = value.get<bool>();
      else if (value.is_number_integer())
        log.settings[key] = value.get<int32_t>();
      else if (value.is_string())
        log.settings[key] = value.get<std::string>();
      else
        throw std::runtime_error("settings key " + key + " has no int, bool or string value");
    }
    log.deviceId = j.value("deviceId", std::string());
    for (const auto& c : j.at("clock"))
      log.clock.push_back({c.at(0).get<uint64_t>(), c.at(1).get<uint32_t>(), c.at(2).get<int64_t>()});
    for (const auto& e : j.at("input")) log.input.push_back(inputFrom(e));
    for (const auto& l : j.at("lifecycle")) {
      std::string what = l.at(1).get<std::string>();
      if (what != "background" && what != "foreground") throw std::runtime_error("unknown lifecycle event " + what);
      log.lifecycle.push_back({l.at(0).get<uint64_t>(), what == "background"});
    }
    // Replays recorded before replies were kept have none.
    if (j.contains("http"))
      for (const auto& r : j.at("http"))
        log.http.push_back({r.at(0).get<uint64_t>(), r.at(1).get<uint64_t>(), r.at(2).get<bool>(), r.at(3).get<long>(),
                            r.at(4).get<std::string>(), r.at(5).get<std::string>()});
    log.frames = j.at("frames").get<uint64_t>();
    return log;
  } catch (const std::exception& e) {
    if (error) *error = path + ": " + e.what();
    return std::nullopt;
  }
}

int64_t RecordingClock::nowSeconds() const {
  uint64_t frame = director_ ? director_->frameIndex() : 0;
  if (frame != frame_) {
    frame_ = frame;
    readings_ = 0;
  }
  int64_t now = inner_->nowSeconds();
  if (log_.clock.empty() || log_.clock.back().seconds != now) log_.clock.push_back({frame, readings_, now});
  ++readings_;
  return now;
}

int64_t ReplayClock::nowSeconds() const {
  if (changes_.empty()) return 0;
  uint64_t frame = director_ ? director_->frameIndex() : 0;
  if (frame != frame_) {
    frame_ = frame;
    readings_ = 0;
  }
  auto due = [&](const ReplayLog::ClockChange& c) {
    return c.frame < frame || (c.frame == frame && c.reading <= readings_);
  };
  while (next_ < changes_.size() && due(changes_[next_])) ++next_;
  ++readings_;
  return changes_[next_ == 0 ? 0 : next_ - 1].seconds;
}

ReplayRecorder::~ReplayRecorder() {
  if (watching_) director_.setInputObserver(nullptr);
}

void ReplayRecorder::begin() {
  log_.settings = director_.settings().values();
  watching_ = true;
  director_.setInputObserver([this](const Director::InputEvent& e) {
    log_.input.push_back({director_.frameIndex(), e});
  });
}

void ReplayRecorder::finish(const std::string& dataDir) {
  log_.frames = director_.frameIndex();
  std::ifstream id(std::filesystem::path(dataDir) / DesktopHost::kDeviceIdFile);
  std::string line;
  if (id && std::getline(id, line)) log_.deviceId = line;
}

void RecordingApplication::applicationDidEnterBackground() {
  recorder_.lifecycle(true);
  inner_.applicationDidEnterBackground();
}

void RecordingApplication::applicationWillEnterForeground() {
  recorder_.lifecycle(false);
  inner_.applicationWillEnterForeground();
}

void ReplayPlayer::applyLifecycle(uint64_t frame) {
  while (nextLifecycle_ < log_.lifecycle.size() && log_.lifecycle[nextLifecycle_].frame <= frame)
    lifecycle_(log_.lifecycle[nextLifecycle_++].background);
}

void ReplayPlayer::beforeStep() {
  uint64_t now = director_.frameIndex();
  applyLifecycle(now);
  while (nextInput_ < log_.input.size() && log_.input[nextInput_].frame <= now + 1) {
    const auto& e = log_.input[nextInput_++].event;
    switch (e.kind) {
      case Kind::Down:
        director_.touchDown(e.id, e.p);
        break;
      case Kind::Move:
        director_.touchMove(e.id, e.p);
        break;
      case Kind::Up:
        director_.touchUp(e.id, e.p);
        break;
      case Kind::Cancel:
        director_.touchCancel(e.id);
        break;
      case Kind::Back:
        director_.backKey();
        break;
      case Kind::Text:
        director_.typeText(e.text);
        break;
      case Kind::Compose:
        director_.composeText(e.text);
        break;
      case Kind::Backspace:
        director_.textBackspace();
        break;
      case Kind::Return:
        director_.textReturn();
        break;
      case Kind::ReplaceText:
        director_.replaceText(e.text);
        break;
    }
  }
}

void ReplayPlayer::afterLastStep() { applyLifecycle(UINT64_MAX); }

}  // namespace pobbly
