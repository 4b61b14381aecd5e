/*
 * Reads and writes the preferences for looking at agents, one key at a time, through the shared
 * KeyedFile of the given path. The strings from name and key are what the file holds, so changing
 * one makes values already saved unreadable.
 */
#include "state/canvas/agents_view.h"

#include <string_view>

#include "json/json.h"
#include "state/keyed_file.h"
#include "state/shell_prefs.h"

namespace agents_view {

namespace {

// The views that read recognises by name; a view left out here could be saved but not read back.
constexpr AgentsView kViews[] = {AgentsView::List, AgentsView::Kanban, AgentsView::Canvas, AgentsView::Graph};

const char* name(AgentsView v) {
  switch (v) {
    case AgentsView::Kanban: return "kanban";
    case AgentsView::Canvas: return "canvas";
    case AgentsView::Graph: return "graph";
    case AgentsView::List: break;
  }
  return "list";
}

const char* key(Flag f) {
  switch (f) {
    case Flag::EndedOpen: return "ended_open";
    case Flag::Lanes: return "lanes";
    case Flag::IdleOpen: return "idle_open";
    case Flag::History: break;
  }
  return "history";
}

}  // namespace

std::filesystem::path path() { return state::pref_path("agents-view.json"); }
std::filesystem::path overview_path() { return state::pref_path("overview.json"); }

AgentsViewPrefs read(const state::KeyedFile& file) {
  auto on = [&](std::string_view k) { return file.flag(k).value_or(false); };
  AgentsViewPrefs p;
  // The older form: two flags, the graph winning; a known "view" name overrides them.
  p.view = on("graph") ? AgentsView::Graph : on("canvas") ? AgentsView::Canvas : AgentsView::List;
  // An unknown name keeps what the two flags gave: "view": "table" with "canvas": true reads as
  // Canvas.
  if (const json::Value* v = file.find("view"); v && v->is_string()) {
    for (AgentsView candidate : kViews)
      if (v->as_string().view() == name(candidate)) p.view = candidate;
  }
  p.history = on(key(Flag::History));
  p.ended_open = on(key(Flag::EndedOpen));
  p.lanes = on(key(Flag::Lanes));
  p.idle_open = on(key(Flag::IdleOpen));
  return p;
}

std::shared_ptr<state::KeyedFile> store(gui::App& app, const std::filesystem::path& path) {
  return state::KeyedFile::open(app, path);
}

AgentsViewPrefs load(gui::App& app, const std::filesystem::path& path) { return read(*store(app, path)); }

// The older "graph" and "canvas" flags stay as they are, since read lets a known view name
// override them.
void set_view(gui::App& app, const std::filesystem::path& path, AgentsView view) {
  store(app, path)->set("view", json::Value(name(view)), app);
}

void set_flag(gui::App& app, const std::filesystem::path& path, Flag flag, bool on) {
  store(app, path)->set_flag(key(flag), on, app);
}

}  // namespace agents_view
