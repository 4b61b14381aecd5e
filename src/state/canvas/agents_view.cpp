#include "state/canvas/agents_view.h"

#include <fstream>
#include <optional>
#include <string>

#include "json/json.h"
#include "json/record.h"
#include "state/shell_prefs.h"
#include "state/state_files.h"

namespace agents_view {

namespace {

// The stored form: "view" may be absent or null and the old "canvas" and "graph" flags may stand.
struct Stored {
  std::optional<std::string> view;
  bool canvas = false, graph = false, history = false, ended_open = false, lanes = false, idle_open = false;
};
JSON_TYPE(Stored);
JSON_TYPE(Stored) {
  static const auto r = json::Record<Stored>("StoredOverviewPrefs")
                            .optional("view", &Stored::view)
                            .defaulted("canvas", &Stored::canvas)
                            .defaulted("graph", &Stored::graph)
                            .defaulted("history", &Stored::history)
                            .defaulted("ended_open", &Stored::ended_open)
                            .defaulted("lanes", &Stored::lanes)
                            .defaulted("idle_open", &Stored::idle_open);
  return r;
}

const char* name(AgentsView v) {
  switch (v) {
    case AgentsView::Kanban: return "kanban";
    case AgentsView::Canvas: return "canvas";
    case AgentsView::Graph: return "graph";
    case AgentsView::List: break;
  }
  return "list";
}

}  // namespace

std::filesystem::path path() { return state::pref_path("agents-view.json"); }
std::filesystem::path overview_path() { return state::pref_path("overview.json"); }

AgentsViewPrefs load(const std::filesystem::path& path) {
  state::FileText file = state::read_file(path);
  if (file.status != state::ReadStatus::Ok) return {};
  auto read = json::from_text<Stored>(file.text);
  if (!read) return {};
  AgentsViewPrefs p;
  p.view = read->graph ? AgentsView::Graph : read->canvas ? AgentsView::Canvas : AgentsView::List;
  if (read->view) {
    for (AgentsView v : {AgentsView::List, AgentsView::Kanban, AgentsView::Canvas, AgentsView::Graph})
      if (*read->view == name(v)) p.view = v;
  }
  p.history = read->history;
  p.ended_open = read->ended_open;
  p.lanes = read->lanes;
  p.idle_open = read->idle_open;
  return p;
}

void save(const AgentsViewPrefs& prefs, const std::filesystem::path& path) {
  json::Writer w(json::Writer::Style::Pretty);
  w.begin_object();
  w.key("view").string(name(prefs.view));
  w.key("history").boolean(prefs.history);
  w.key("ended_open").boolean(prefs.ended_open);
  w.key("lanes").boolean(prefs.lanes);
  w.key("idle_open").boolean(prefs.idle_open);
  w.end_object();
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path tmp = path;
  if (tmp.extension() == ".json") tmp.replace_extension(".tmp");
  else tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << w.text();
    out.flush();
    if (!out) return;
  }
  std::filesystem::rename(tmp, path, ec);
}

}  // namespace agents_view
