// The state of a world as one JSON document, stable enough to diff between runs: the frame
// and the clock, the running scene's node tree (class, tag, z-order, position, anchor,
// scale, rotation, opacity, visibility, what each node shows, its running actions and
// scheduled callbacks), the game board when a game is shown, the whole settings store, and
// the sounds, host calls and HTTP requests recorded so far. Object keys are sorted and
// fractional numbers are rounded to three decimals.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace pobbly {

class Director;
class Node;

nlohmann::json stateDump(Director& director);
// One node and everything below it.
nlohmann::json nodeDump(Director& director, const Node& node);
// The document as text: two-space indents, a newline at the end.
std::string stateDumpText(Director& director);
// Writes the document; false with *error set when the file cannot be written.
bool writeStateDump(Director& director, const std::string& path, std::string* error);

}  // namespace pobbly
