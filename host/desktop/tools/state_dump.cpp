/*
 * Builds a JSON picture of a director's world by reading its services and scene tree, then turns
 * it into text or a file. stateDump() puts the document together: nodeDump() walks the tree
 * recursively, and boardDump() adds the game's own values when a game view sits directly under the
 * scene. Recorded sounds and host calls are read only from the recording kinds of those services;
 * with other kinds their lists stay empty. writeStateDump() builds the whole text before it hands
 * it to the file writer.
 */
#include "host/desktop/tools/state_dump.h"

#include <cmath>
#include <fstream>
#include <variant>

#include "engine/core/director.h"
#include "engine/core/layer.h"
#include "engine/core/transition.h"
#include "engine/core/whole_file.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch.h"
#include "engine/services/audio.h"
#include "engine/services/clock.h"
#include "engine/services/host_bridge.h"
#include "engine/services/http_client.h"
#include "engine/services/settings_store.h"
#include "game/play/new_game_view.h"

namespace pobbly {

using nlohmann::json;

namespace {

// Three decimals, and no negative zero, so that float noise does not show up in a diff.
double rounded(double v) {
  double r = std::round(v * 1000.0) / 1000.0;
  // Negative zero compares equal to 0 and so becomes plain 0.0: -0.0004 rounds to -0.0 and is
  // written as 0.0.
  return r == 0 ? 0.0 : r;
}

json pair(float x, float y) { return json::array({rounded(x), rounded(y)}); }

json settingValue(const SettingValue& v) {
  // The alternative held decides the JSON type, so a change of a setting's type shows in a diff as
  // well as a change of its value.
  return std::visit([](const auto& x) { return json(x); }, v);
}

// Looks at the scene's direct children only and returns the first match; null when there is no
// scene or no game in it. The scene still owns the view.
NewGameView* gameLayer(Scene* scene) {
  if (!scene) return nullptr;
  for (auto& c : scene->children())
    if (auto* v = dynamic_cast<NewGameView*>(c.get())) return v;
  return nullptr;
}

json boardDump(const GameProbe& v) {
  json marks = json::array();
  // Counts down from the top row, so that each mark string lines up with the same entry of
  // b["rows"].
  for (int r = game::kRows - 1; r >= 0; --r) {
    std::string mark;
    for (int c = 0; c < game::kColumns; ++c) mark += v.marks[game::cellIndex(c, r)] ? '1' : '0';
    marks.push_back(mark);
  }
  json b;
  b["rows"] = game::boardRows(v.codes);  // top row first
  b["marks"] = marks;
  b["waitingRow"] = game::rowText(v.waitingRow);
  b["gameState"] = v.gameState;
  b["groupSize"] = v.groupSize;
  b["touchActive"] = v.touchActive ? 1 : 0;  // yes/no as 1/0, as the dump has always written it
  b["fallingCount"] = v.fallingCount;
  b["riseCount"] = v.riseCount;
  b["seedAccumulator"] = v.seedAccumulator;
  b["finalScore"] = v.finalScore;
  b["bombArmed"] = v.bombArmed ? 1 : 0;
  b["frozen"] = v.frozen ? 1 : 0;
  b["superProgress"] = v.superProgress;
  b["superCount"] = v.superCount;
  b["pendingScore"] = v.pendingScore;
  b["pendingCoins"] = v.pendingCoins;
  b["nameEntryOpen"] = v.nameEntryOpen ? 1 : 0;
  if (v.boardPosition) b["boardPosition"] = pair(v.boardPosition->x, v.boardPosition->y);
  return b;
}

}  // namespace

// The director is needed because a node's actions and scheduled callbacks are looked up in its
// managers, not in the node.
json nodeDump(Director& director, const Node& node) {
  json n;
  n["class"] = node.className();
  n["tag"] = node.tag();
  n["z"] = node.zOrder();
  n["position"] = pair(node.position().x, node.position().y);
  n["anchor"] = pair(node.anchorPoint().x, node.anchorPoint().y);
  n["scale"] = pair(node.scaleX(), node.scaleY());
  n["rotation"] = rounded(node.rotation());
  n["opacity"] = node.opacity();
  n["visible"] = node.isVisible();
  // From here on a key is written only when it has something to tell: a missing paused means
  // false, and a missing shows, actions, scheduled or children means empty.
  if (node.isPaused()) n["paused"] = true;
  if (std::string shows = node.shows(); !shows.empty()) n["shows"] = shows;
  if (auto names = director.actionManager().namesOf(node); !names.empty()) n["actions"] = names;
  if (auto keys = director.scheduler().keysOf(node); !keys.empty()) n["scheduled"] = keys;
  if (!node.children().empty()) {
    json children = json::array();
    for (const auto& c : node.children()) children.push_back(nodeDump(director, *c));
    n["children"] = std::move(children);
  }
  return n;
}

json stateDump(Director& director) {
  json d;
  d["frame"] = director.frameIndex();
  d["clock"] = director.clock().nowSeconds();

  // A running scene that is a transition is named here, otherwise the value is null; the tree
  // below comes from currentScene() in both cases.
  auto* transition = dynamic_cast<Transition*>(director.runningScene());
  d["transition"] = transition ? json(transition->className()) : json(nullptr);
  Scene* scene = director.currentScene();
  d["scene"] = scene ? nodeDump(director, *scene) : json(nullptr);
  if (NewGameView* v = gameLayer(scene)) d["board"] = boardDump(v->probe());
  // While the keyboard's highlight is shown: its box and where a press touches.
  if (auto f = director.keyFocus().focused()) {
    const Rect& b = f->box;
    d["keyFocus"] = {{"box", {rounded(b.origin.x), rounded(b.origin.y), rounded(b.size.width), rounded(b.size.height)}},
                     {"press", pair(f->press.x, f->press.y)},
                     {"ring", !f->ownLook}};
  }

  json settings = json::object();
  for (const auto& [key, value] : director.settings().values()) settings[key] = settingValue(value);
  d["settings"] = std::move(settings);

  json sounds = json::array();
  // With another kind of audio engine the cast gives null, and sounds is written as an empty list
  // rather than left out.
  if (auto* audio = dynamic_cast<RecordingAudio*>(&director.audio())) {
    for (const auto& c : audio->calls) {
      json call{{"op", c.op}};
      if (!c.path.empty()) call["path"] = c.path;
      if (c.op == "playBackgroundMusic") call["loop"] = c.loop;
      sounds.push_back(std::move(call));
    }
  }
  d["sounds"] = std::move(sounds);
  // Recordings keep their most recent calls: how many earlier ones they forgot, when any.
  if (auto* audio = dynamic_cast<RecordingAudio*>(&director.audio()); audio && audio->dropped())
    d["soundsDropped"] = audio->dropped();

  json calls = json::array();
  if (auto* host = dynamic_cast<RegistryHostBridge*>(&director.host()))
    for (const auto& c : host->calls())
      calls.push_back({{"class", c.className}, {"method", c.name}, {"signature", c.signature}, {"args", c.args}});
  d["hostCalls"] = std::move(calls);
  if (auto* host = dynamic_cast<RegistryHostBridge*>(&director.host()); host && host->callsDropped())
    d["hostCallsDropped"] = host->callsDropped();

  json http = json::array();
  for (const auto& r : director.http().sent()) http.push_back({{"url", r.url}, {"tag", r.tag}});
  d["http"] = std::move(http);
  if (size_t dropped = director.http().sentDropped()) d["httpDropped"] = dropped;
  return d;
}

std::string stateDumpText(Director& director) {
  // A text that is not valid UTF-8 (a settings value) is written with replacement characters.
  return stateDump(director).dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// error may be null when the caller does not want the reason; it is left untouched on success.
bool writeStateDump(Director& director, const std::string& path, std::string* error) {
  std::string why;
  if (writeWholeFile(path, stateDumpText(director), why)) return true;
  if (error) *error = "cannot write " + why;
  return false;
}

}  // namespace pobbly
