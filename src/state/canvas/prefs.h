#pragma once
// canvas.json: how the user arranged the agent canvases. One file for every canvas; each canvas
// owns the entries under its scope key ("space.{id}", "overview.{id}", "all") and leaves the
// others as they stand on disk. A missing or invalid file reads as the defaults. Another process
// of the program may write the file too: each write lays over the file only what this process
// changed since it last read or wrote it (state::ObjectWrites), card by card and space by space.
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "json/fwd.h"
#include "state/canvas/layout.h"

namespace canvas_prefs {

using Pair = std::pair<float, float>;

struct CanvasPrefs {
  bool expert = false;
  std::map<std::string, std::vector<std::string>> collapsed;  // scope to card keys, sorted
  std::set<std::string> canvas_spaces;
  std::map<std::string, std::map<std::string, Pair>> sizes;  // scope to card key to size
  // scope to mode ("simple" or "expert") to card key to point
  std::map<std::string, std::map<std::string, std::map<std::string, Pair>>> positions;
  std::map<std::string, std::string> layouts;  // scope to "tree", "columns" or "free"

  bool operator==(const CanvasPrefs&) const = default;
};
JSON_TYPE(CanvasPrefs);

// The settings of one canvas, as the canvas holds them between renders.
struct ScopePrefs {
  canvas::CanvasLayoutKind layout = canvas::CanvasLayoutKind::Grid;
  std::set<std::string> collapsed;
  canvas::SizeMap sizes;
  std::map<std::string, canvas::PositionMap> positions;  // by mode

  bool operator==(const ScopePrefs&) const = default;
};

std::filesystem::path path();
// Reads the file afresh; what this process writes next is measured against it.
CanvasPrefs load(const std::filesystem::path& path);
// Writes what `prefs` changed since this process last read or wrote the file, through the state
// files' writer; failures leave the old file as it was.
void save(const CanvasPrefs& prefs, const std::filesystem::path& path);
std::string to_text(const CanvasPrefs& prefs);

canvas::CanvasLayoutKind layout_of(const std::string& name);
const char* layout_name(canvas::CanvasLayoutKind kind);  // nullptr for the grid
ScopePrefs scope(const CanvasPrefs& prefs, const std::string& key);
// Replaces the entries under `key` (empty ones are removed) and the expert flag.
void set_scope(CanvasPrefs& prefs, const std::string& key, const ScopePrefs& scope, bool expert);
// Lays over `prefs` only what differs from `before` to `after` (the layout, each collapsed card,
// size and point, the expert flag), so what another process changed meanwhile stays.
void change_scope(CanvasPrefs& prefs, const std::string& key, const ScopePrefs& before, const ScopePrefs& after,
                  bool expert_before, bool expert_after);

// Changes the record as this process last read or wrote it and writes what changed, serialised
// with the other writes of the file (blocking: run it off the main thread).
void update(const std::filesystem::path& path, const std::function<void(CanvasPrefs&)>& change);
// Shows or hides a space's canvas; reads the file afresh and writes only when the set changed.
void set_canvas_space(const std::filesystem::path& path, const std::string& space_id, bool shown);

}  // namespace canvas_prefs
