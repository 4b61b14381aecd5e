#pragma once
// The codebase graph of a space: the import graph of its source files as the hub reports it, as a
// treemap, a dependency graph of file groups or an architecture of layered blocks. The view keeps
// the model of the last files answer, the agents that wrote files, the search and the selected
// file with its detail; it builds the layout of the current mode on demand and reacts to the
// pointer and the search keys. A space overview owns one and feeds it on every refresh:
//
//   auto graph = CodebaseGraphView::make(app, space_id, client);
//   graph.update(cx, [&](auto& g, auto& c) { g.owner_update(name, writes, total, c); });
//   // a "codebase" hub event for the overview shown: g.reload(c)
//
// It emits app::PageRequest (CreateFile) to open a file of the space.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/failure.h"
#include "api/records/codebase.h"
#include "gui/app.h"
#include "gui/element.h"
#include "state/graph/codebase_graph.h"
#include "state/graph/codebase_layout.h"
#include "views/app/events.h"

namespace api {
class ApiClient;
}
namespace kit {
class TextEditor;
}

namespace codebase_graph {

struct Camera {
  bool set = false;
  double pan_x = 0, pan_y = 0, scale = 1;
  // A fit that the user has not panned or zoomed since follows the canvas's size: a smaller
  // window gets the whole graph again instead of its middle.
  bool moved = false;
  double fit_width = 0, fit_height = 0;
};
struct CanvasBounds {
  bool known = false;
  float x = 0, y = 0, width = 0, height = 0;
};
// The widths that share the header's line: the page's and the mode switch's, as last laid out.
struct HeaderRoom {
  float page = 0, modes = 0, header = 0;  // widths, and the header's height
  // The legend's box and the cut-short scan's notice, which must not lie over it.
  float legend = 0, legend_height = 0, notice = 0;
};
struct TreemapCache {
  std::string focus;
  double width = -1, height = -1;
  std::shared_ptr<const std::vector<codebase_layout::TreemapTile>> tiles;
  double zoom = 1;  // canvas pixels per tile unit: the tiles are laid out at 100 %
};

struct PressState {
  enum class Kind : std::uint8_t { None, Click, Pan };
  Kind kind = Kind::None;
  double pan_x = 0, pan_y = 0, scale = 1;  // the camera at a pan press
};

// The last successful files answer with the model built from it.
struct FilesLoad {
  api::CodebaseFiles answer;
  std::shared_ptr<const codebase_layout::CodebaseModel> model;
};

// The model of a space's files answer (the hub call and the build, for the background executor).
api::Result<FilesLoad> fetch_files(const api::ApiClient& client, const std::string& space);

}  // namespace codebase_graph

class CodebaseGraphView {
 public:
  using Event = app::PageRequest;
  using GraphMode = codebase_graph::GraphMode;
  using GraphPaint = codebase_graph::GraphPaint;

  static gui::Entity<CodebaseGraphView> make(gui::App& cx, std::string space_id, std::shared_ptr<const api::ApiClient> client,
                                             std::filesystem::path prefs_file = {});

  // What the owning overview hands over on each refresh of its space.
  void owner_update(std::optional<std::string> space_name, std::vector<codebase_graph::AgentWrites> agents,
                    std::uint64_t written_total, gui::Context<CodebaseGraphView>& cx);
  void reload(gui::Context<CodebaseGraphView>& cx);
  void search(std::string query, gui::Context<CodebaseGraphView>& cx);
  void select_file(std::optional<std::string> path, gui::Context<CodebaseGraphView>& cx);
  void set_agents(std::vector<codebase_graph::AgentWrites> agents, gui::Context<CodebaseGraphView>& cx);
  void rebuild_agent_map();

  void apply_files(api::Result<codebase_graph::FilesLoad> result, gui::Context<CodebaseGraphView>& cx);
  void apply_matches(api::Result<std::vector<api::CodebaseFileMatch>> result, gui::Context<CodebaseGraphView>& cx);
  void apply_detail(const std::string& path, api::Result<api::CodebaseFile> result, gui::Context<CodebaseGraphView>& cx);

  // Builds the layout of the current graph mode when it is missing.
  void ensure_layout();
  void set_mode(GraphMode mode, gui::Context<CodebaseGraphView>& cx);
  void set_paint(GraphPaint paint, gui::Context<CodebaseGraphView>& cx);
  void zoom_at(const gui::ScrollWheelEvent& e, gui::Context<CodebaseGraphView>& cx);
  // Asks the application to open a file given relative to the answer's folder.
  void open_file(const std::string& path, gui::Context<CodebaseGraphView>& cx);

  // The tile (treemap), group (dependencies) or block (architecture) under a window point.
  std::optional<std::size_t> hit_test(gui::Point<gui::Pixels> at) const;
  void on_mouse_down(const gui::MouseDownEvent& e, gui::Context<CodebaseGraphView>& cx);
  void on_mouse_move(const gui::MouseMoveEvent& e, gui::Context<CodebaseGraphView>& cx);
  void on_mouse_up(const gui::MouseUpEvent& e, gui::Context<CodebaseGraphView>& cx);
  // The pointer came onto (or left) something drawn over the canvas.
  void cover_canvas(bool over, gui::Context<CodebaseGraphView>& cx);
  void reveal_path(const std::string& path, gui::Context<CodebaseGraphView>& cx);
  void set_focus(std::string path, gui::Context<CodebaseGraphView>& cx);
  // Up, down, enter and escape of the search box; true when the key was used.
  bool search_key(std::string_view key, gui::Context<CodebaseGraphView>& cx);
  void choose_match(std::size_t index, gui::Context<CodebaseGraphView>& cx);

  // The page: the canvas of the mode with its header, search, legends, hover card and side panel.
  gui::AnyElement render(gui::Window& window, gui::Context<CodebaseGraphView>& cx);

  const std::string& focus_of(GraphMode mode) const { return focus[static_cast<std::size_t>(mode)]; }

  // State, read by the page, the canvases and the tests.
  std::optional<std::size_t> hovered, selected_node;
  std::optional<std::size_t> agent_filter;
  std::optional<std::uint64_t> written_total;
  codebase_graph::PressState press;
  gui::Point<gui::Pixels> press_position;
  bool dragged = false;
  std::string space_id;
  std::array<std::string, 3> focus;
  std::vector<codebase_graph::AgentWrites> agents;
  std::vector<api::CodebaseFileMatch> matches;
  std::optional<std::string> space_name;
  std::optional<api::CodebaseFiles> files;
  std::optional<std::string> load_error;
  std::optional<std::string> selected;
  std::optional<api::CodebaseFile> detail;
  // The error text of the selected file's failed detail load; the panel shows it in place of the
  // lists, which would otherwise wait for an answer that is not coming.
  std::optional<std::string> detail_error;
  std::shared_ptr<const codebase_layout::AgentMap> agent_map = std::make_shared<codebase_layout::AgentMap>();
  std::shared_ptr<codebase_graph::TreemapCache> treemap_cache = std::make_shared<codebase_graph::TreemapCache>();
  std::shared_ptr<codebase_graph::Camera> camera = std::make_shared<codebase_graph::Camera>();
  std::shared_ptr<codebase_graph::CanvasBounds> canvas_bounds = std::make_shared<codebase_graph::CanvasBounds>();
  std::shared_ptr<codebase_graph::HeaderRoom> header_room = std::make_shared<codebase_graph::HeaderRoom>();
  std::shared_ptr<const codebase_layout::CodebaseModel> shared_files;
  std::shared_ptr<const codebase_layout::DependencyLayout> deps_layout;
  std::shared_ptr<const codebase_layout::ArchitectureLayout> arch_layout;
  std::optional<gui::Entity<kit::TextEditor>> search_input;
  gui::Subscription search_subscription;
  std::size_t match_cursor = 0;
  std::optional<gui::Point<float>> hover_point;
  GraphMode mode = GraphMode::Treemap;
  GraphPaint paint = GraphPaint::Changes;
  std::uint32_t files_applied = 0;  // answers that changed what is shown

  CodebaseGraphView(std::string space_id, std::shared_ptr<const api::ApiClient> client, std::filesystem::path prefs_file);

 private:
  void save_prefs(gui::App& app) const;
  void drop_layouts();
  // The id of the picked group or block of the current mode's layout, if it has one.
  std::optional<std::string> selected_id() const;
  void clear_search_field(gui::Context<CodebaseGraphView>& cx);

  std::shared_ptr<const api::ApiClient> client_;
  std::filesystem::path prefs_file_;
  gui::Task<void> load_task_, detail_task_, search_task_;
  // The picked node of layouts that new files dropped, found again by its id in the next layout.
  std::optional<std::string> repick_;
  int covered_ = 0;  // how many of the pieces over the canvas the pointer is on
  std::optional<codebase_layout::TreemapTile> pressed_tile_;  // under the last single press (treemap)
};
