#pragma once
// The codebase graph's two canvases: the dependency and architecture graphs under the view's
// camera, and the treemap of the focused folder coloured by the paint mode.
#include <memory>
#include <optional>
#include <string>

#include "gui/element.h"
#include "views/graph/codebase_graph_view.h"

namespace codebase_graph {

// The fixed colours of the links and the series colours of agents (by index modulo 8).
gui::Hsla import_green();
gui::Hsla importer_indigo();
gui::Hsla series_colour(std::size_t index);

struct GraphCaptures {
  std::optional<std::size_t> highlighted, selected;
  std::shared_ptr<CanvasBounds> bounds;
  std::shared_ptr<Camera> camera;
  std::shared_ptr<const codebase_layout::DependencyLayout> deps;
  std::shared_ptr<const codebase_layout::ArchitectureLayout> arch;
  std::shared_ptr<const codebase_layout::CodebaseModel> model;
  GraphMode mode = GraphMode::Dependencies;
};
void paint_graph(const GraphCaptures& c, gui::Bounds<gui::Pixels> bounds, gui::Window& w, gui::App& cx);

struct TreemapCaptures {
  std::optional<std::size_t> hovered;
  std::optional<std::size_t> agent_filter;
  std::string focus;
  std::optional<std::string> selected;
  std::shared_ptr<CanvasBounds> bounds;
  std::shared_ptr<TreemapCache> cache;
  std::shared_ptr<const codebase_layout::CodebaseModel> model;
  std::shared_ptr<const codebase_layout::AgentMap> agents;
  GraphPaint paint = GraphPaint::Changes;
};
void paint_treemap(const TreemapCaptures& c, gui::Bounds<gui::Pixels> bounds, gui::Window& w, gui::App& cx);

// A file's colour for the theme's appearance, from its "#rrggbb" text; `fg-faint` otherwise.
gui::Hsla file_colour(const codebase_layout::CodebaseModel& model, std::size_t file);
gui::Hsla colour_text(std::string_view text);

}  // namespace codebase_graph
