/*
 * Loads a space's source files, search matches and file details in the background and turns mouse
 * and key input into the state of three views: two graphs under a camera and a treemap. Each fetch
 * hands its result to an apply method, which changes the view and notifies. Graph layouts are
 * built lazily by ensure_layout from the file model, the mode's focus and the agent map, and are
 * dropped whenever one of these changes. Hovered and selected nodes are plain indices into the
 * current layout or tiles, so code that replaces those has to reset the indices or carry the
 * selection over by id.
 */
#include "views/graph/codebase_graph_view.h"

#include <algorithm>
#include <cmath>

#include "api/client.h"
#include "kit/text_editor.h"

namespace codebase_graph {

api::Result<FilesLoad> fetch_files(const api::ApiClient& client, const std::string& space) {
  auto answer = client.get_space_codebase_graph_files(space);
  if (!answer) return answer.take_error();
  FilesLoad out;
  // The model is built before the answer is moved from; the other order would build it from an
  // emptied value.
  out.model = build_model(*answer);
  out.answer = std::move(*answer);
  return out;
}

}  // namespace codebase_graph

using codebase_graph::GraphMode;
using codebase_graph::GraphPaint;
using codebase_layout::TreemapTile;

CodebaseGraphView::CodebaseGraphView(std::string space, std::shared_ptr<const api::ApiClient> client, std::filesystem::path prefs_file)
    : space_id(std::move(space)), client_(std::move(client)),
      prefs_file_(prefs_file.empty() ? codebase_graph::prefs_path() : std::move(prefs_file)) {
  auto prefs = codebase_graph::load_prefs(prefs_file_);
  mode = prefs.mode;
  paint = prefs.paint;
}

gui::Entity<CodebaseGraphView> CodebaseGraphView::make(gui::App& cx, std::string space_id, std::shared_ptr<const api::ApiClient> client,
                                                       std::filesystem::path prefs_file) {
  // The first load starts here and not in the constructor, because reload needs the entity's
  // Context.
  return cx.new_entity<CodebaseGraphView>([&](gui::Context<CodebaseGraphView>& c) {
    CodebaseGraphView view(std::move(space_id), std::move(client), std::move(prefs_file));
    view.reload(c);
    return view;
  });
}

// An empty name keeps the known one. The first total is only recorded, since the initial load is
// already started by make; a later call reloads when the total differs, so 10, 10, 12 causes one
// reload, at 12.
void CodebaseGraphView::owner_update(std::optional<std::string> name, std::vector<codebase_graph::AgentWrites> list,
                                     std::uint64_t total, gui::Context<CodebaseGraphView>& cx) {
  if (name) space_name = std::move(name);
  set_agents(std::move(list), cx);
  const bool changed = written_total && *written_total != total;
  written_total = total;
  if (changed) reload(cx);
}

void CodebaseGraphView::reload(gui::Context<CodebaseGraphView>& cx) {
  // The client pointer and the space are copied into the task, so the background work never
  // touches the view. The view is reached only through the weak entity once the result is back.
  auto client = client_;
  auto space = space_id;
  load_task_ = cx.spawn([client, space](gui::WeakEntity<CodebaseGraphView> self, gui::AsyncApp acx) -> gui::Task<void> {
    auto work = acx.background_spawn([client, space] { return codebase_graph::fetch_files(*client, space); });
    api::Result<codebase_graph::FilesLoad> result = co_await work;
    self.update(acx, [&result](CodebaseGraphView& me, gui::Context<CodebaseGraphView>& c) { me.apply_files(std::move(result), c); });
  });
}

void CodebaseGraphView::search(std::string query, gui::Context<CodebaseGraphView>& cx) {
  match_cursor = 0;
  // Trims both ends: in "  foo " first is 2 and last is 4, which gives substr(2, 3), "foo". A
  // query of nothing but whitespace has no first position and becomes empty, which clears the
  // matches without asking the server.
  const auto first = query.find_first_not_of(" \t\r\n");
  const auto last = query.find_last_not_of(" \t\r\n");
  query = first == std::string::npos ? std::string() : query.substr(first, last - first + 1);
  if (query.empty()) {
    matches.clear();
    search_task_ = {};
    cx.notify();
    return;
  }
  auto client = client_;
  auto space = space_id;
  search_task_ = cx.spawn([client, space, query](gui::WeakEntity<CodebaseGraphView> self, gui::AsyncApp acx) -> gui::Task<void> {
    auto work = acx.background_spawn([client, space, query] { return client->get_space_codebase_graph_search(space, query, 12); });
    api::Result<std::vector<api::CodebaseFileMatch>> result = co_await work;
    self.update(acx, [&result](CodebaseGraphView& me, gui::Context<CodebaseGraphView>& c) { me.apply_matches(std::move(result), c); });
  });
}

// Picking the path that is already selected does nothing, so it is not fetched again. Otherwise
// the old detail and error go at once, so they are never shown beside the new path while its own
// fetch runs.
void CodebaseGraphView::select_file(std::optional<std::string> path, gui::Context<CodebaseGraphView>& cx) {
  if (path == selected) return;
  selected = std::move(path);
  detail.reset();
  detail_error.reset();
  detail_task_ = {};
  if (selected) {
    auto client = client_;
    auto space = space_id;
    auto p = *selected;
    detail_task_ = cx.spawn([client, space, p](gui::WeakEntity<CodebaseGraphView> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([client, space, p] { return client->get_space_codebase_graph_file(space, p); });
      api::Result<api::CodebaseFile> result = co_await work;
      self.update(acx, [&result, &p](CodebaseGraphView& me, gui::Context<CodebaseGraphView>& c) { me.apply_detail(p, std::move(result), c); });
    });
  }
  cx.notify();
}

void CodebaseGraphView::set_agents(std::vector<codebase_graph::AgentWrites> list, gui::Context<CodebaseGraphView>& cx) {
  if (list == agents) return;
  agents = std::move(list);
  rebuild_agent_map();
  cx.notify();
}

void CodebaseGraphView::drop_layouts() {
  deps_layout.reset();
  arch_layout.reset();
}

// Agents may arrive before the files do; they are then only stored, and apply_files builds the map
// later. The map and the layouts are replaced and never edited, so a paint capture that still
// shares the old ones keeps consistent data. Both layouts take the map as input and are therefore
// dropped with it.
void CodebaseGraphView::rebuild_agent_map() {
  if (shared_files) agent_map = std::make_shared<const codebase_layout::AgentMap>(codebase_graph::agent_map(*shared_files, agents));
  drop_layouts();
}

void CodebaseGraphView::apply_files(api::Result<codebase_graph::FilesLoad> result, gui::Context<CodebaseGraphView>& cx) {
  if (!result) {
    load_error = api::failure_text("Could not load the source files", result.error());
    cx.notify();
    return;
  }
  load_error.reset();
  // An answer equal to the current one keeps the layouts, selection and treemap cache as they are.
  if (files && *files == result->answer) return;
  // New files renumber the groups, blocks and tiles: the picked node is kept by its id, and the
  // pointer finds its node afresh on its next move.
  if (auto id = selected_id()) repick_ = std::move(id);
  selected_node.reset();
  hovered.reset();
  hover_point.reset();
  shared_files = result->model;
  files = std::move(result->answer);
  *treemap_cache = {};
  // Comes after shared_files is set, as the map is computed from it. This also keeps the rule that
  // agent_map exists whenever shared_files does, which ensure_layout relies on when it
  // dereferences the map.
  rebuild_agent_map();
  ++files_applied;
  cx.notify();
}

// A failed search leaves the earlier matches in place and shows no error.
void CodebaseGraphView::apply_matches(api::Result<std::vector<api::CodebaseFileMatch>> result, gui::Context<CodebaseGraphView>& cx) {
  if (!result) return;
  matches = std::move(*result);
  match_cursor = 0;
  cx.notify();
}

void CodebaseGraphView::apply_detail(const std::string& path, api::Result<api::CodebaseFile> result, gui::Context<CodebaseGraphView>& cx) {
  // The selection may have changed while the fetch ran, so an answer for another path is dropped.
  if (!selected || *selected != path) return;
  if (!result) {
    detail_error = api::failure_text("Could not load this file", result.error());
  } else {
    if (result->path != path) return;
    detail = std::move(*result);
  }
  cx.notify();
}

// Builds only the layout of the current mode, and only if it was dropped, so repeated calls are
// cheap. Afterwards it turns a pending repick_ id into an index of the new layout.
void CodebaseGraphView::ensure_layout() {
  if (!shared_files) return;
  if (mode == GraphMode::Dependencies && !deps_layout)
    deps_layout = std::make_shared<const codebase_layout::DependencyLayout>(
        codebase_layout::dependency_layout(*shared_files, focus_of(GraphMode::Dependencies), *agent_map));
  if (mode == GraphMode::Architecture && !arch_layout)
    arch_layout = std::make_shared<const codebase_layout::ArchitectureLayout>(
        codebase_layout::architecture_layout(*shared_files, focus_of(GraphMode::Architecture), *agent_map));
  if (!repick_) return;
  std::optional<std::size_t> found;
  if (mode == GraphMode::Dependencies && deps_layout) {
    for (std::size_t i = 0; i < deps_layout->groups.size() && !found; ++i)
      if (deps_layout->groups[i].id == *repick_) found = i;
  } else if (mode == GraphMode::Architecture && arch_layout) {
    for (std::size_t i = 0; i < arch_layout->blocks.size() && !found; ++i)
      if (arch_layout->blocks[i].id == *repick_) found = i;
  } else {
    // The treemap has no groups or blocks to search, so the id stays pending.
    return;
  }
  // If the id no longer exists, found is empty and the selection ends.
  selected_node = found;
  repick_.reset();
}

// Gives the id of the picked node, which outlives a relayout as its index does not. The result is
// empty in treemap mode, after the layouts were dropped, or when the index is out of range.
std::optional<std::string> CodebaseGraphView::selected_id() const {
  if (!selected_node) return std::nullopt;
  if (mode == GraphMode::Dependencies && deps_layout && *selected_node < deps_layout->groups.size())
    return deps_layout->groups[*selected_node].id;
  if (mode == GraphMode::Architecture && arch_layout && *selected_node < arch_layout->blocks.size())
    return arch_layout->blocks[*selected_node].id;
  return std::nullopt;
}

void CodebaseGraphView::save_prefs(gui::App& app) const { codebase_graph::save_prefs_soon({mode, paint}, prefs_file_, app); }

void CodebaseGraphView::set_mode(GraphMode m, gui::Context<CodebaseGraphView>& cx) {
  if (m == mode) return;
  mode = m;
  save_prefs(cx.app());
  // An unset camera makes zoom_at and hit_test ignore the graph until it is set again. The node
  // indices go too, since they belong to the other mode's layout; the focus is kept for each mode.
  camera->set = false;
  hovered.reset();
  selected_node.reset();
  repick_.reset();
  cx.notify();
}

void CodebaseGraphView::set_paint(GraphPaint p, gui::Context<CodebaseGraphView>& cx) {
  paint = p;
  save_prefs(cx.app());
  cx.notify();
}

void CodebaseGraphView::zoom_at(const gui::ScrollWheelEvent& e, gui::Context<CodebaseGraphView>& cx) {
  if (mode == GraphMode::Treemap || !canvas_bounds->known || !camera->set) return;
  const bool lines = e.delta.kind == gui::ScrollDelta::Kind::Lines;
  const float dy = lines ? e.delta.lines.y : e.delta.pixels.y.value;
  const float k = (lines ? 0.2f : 0.002f) * dy;
  // The zoom is exponential, so equal scrolls up and down cancel out. Five lines give k = 1 and a
  // factor of 2, as do 500 pixels.
  const double factor = std::exp2(static_cast<double>(k));
  const double px = static_cast<double>(e.position.x.value - canvas_bounds->x);
  const double py = static_cast<double>(e.position.y.value - canvas_bounds->y);
  // Keeps the graph point under the pointer still. With px 100, pan 20, scale 1 and factor 2, the
  // pan becomes 100 - 2 * 80 = -60; the point is (100 - 20) / 1 = 80 before and (100 + 60) / 2 =
  // 80 after.
  camera->pan_x = px - factor * (px - camera->pan_x);
  camera->pan_y = py - factor * (py - camera->pan_y);
  camera->scale *= factor;
  camera->moved = true;
  cx.notify();
}

void CodebaseGraphView::open_file(const std::string& path, gui::Context<CodebaseGraphView>& cx) {
  if (!files) return;
  // A folder given with a trailing slash would give "//" in the path.
  std::string folder = files->folder;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  cx.emit(app::PageRequest(app::page_request::CreateFile{space_id, std::nullopt, folder + "/" + path}));
}

// The index returned depends on the mode: a treemap tile, a dependency node or an architecture
// box. Callers use the last two directly on groups and blocks, so nodes must stay parallel to
// groups, and boxes to blocks.
std::optional<std::size_t> CodebaseGraphView::hit_test(gui::Point<gui::Pixels> at) const {
  if (!canvas_bounds->known) return std::nullopt;
  const double px = at.x.value - canvas_bounds->x, py = at.y.value - canvas_bounds->y;
  if (mode == GraphMode::Treemap) {
    if (!treemap_cache->tiles) return std::nullopt;
    const auto& tiles = *treemap_cache->tiles;
    const double tx = px / treemap_cache->zoom, ty = py / treemap_cache->zoom;
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      const auto& t = tiles[i];
      // The right and bottom edges are excluded, so a border shared by two tiles belongs to one of
      // them.
      if (!(t.x <= tx && tx < t.x + t.width && t.y <= ty && ty < t.y + t.height)) continue;
      // Folders contain their children, so the deepest tile wins; at equal depth the later one
      // does.
      if (!best || t.depth >= tiles[*best].depth) best = i;
    }
    // The tile of depth 0 counts as empty canvas, so a click on it clears the file selection.
    if (best && tiles[*best].depth == 0) return std::nullopt;
    return best;
  }
  if (!camera->set) return std::nullopt;
  const double wx = (px - camera->pan_x) / camera->scale, wy = (py - camera->pan_y) / camera->scale;
  if (mode == GraphMode::Dependencies) {
    if (!deps_layout) return std::nullopt;
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < deps_layout->nodes.size(); ++i) {
      const auto& n = deps_layout->nodes[i];
      // Two layout units of slack make small nodes easier to hit: radius 10 is still hit at
      // distance 11.5.
      if (std::hypot(wx - n.x, wy - n.y) > n.radius + 2) continue;
      // Where nodes overlap, the smaller wins, as it could otherwise be unreachable inside a
      // larger one.
      if (!best || n.radius < deps_layout->nodes[*best].radius) best = i;
    }
    return best;
  }
  if (!arch_layout) return std::nullopt;
  const auto& boxes = arch_layout->layers.boxes;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i].x <= wx && wx <= boxes[i].x + boxes[i].width && boxes[i].y <= wy && wy <= boxes[i].y + boxes[i].height) return i;
  return std::nullopt;
}

namespace {
bool graph_mode(GraphMode m) { return m != GraphMode::Treemap; }
}  // namespace

void CodebaseGraphView::on_mouse_down(const gui::MouseDownEvent& e, gui::Context<CodebaseGraphView>& cx) {
  if (e.click_count <= 1) {
    press_position = e.position;
    dragged = false;
    // The first click of a double click may open a folder: the second is judged by the tile the
    // first one pressed, not by what the opened folder shows under the pointer now.
    pressed_tile_.reset();
    if (mode == GraphMode::Treemap)
      if (auto hit = hit_test(e.position); hit && treemap_cache->tiles) pressed_tile_ = (*treemap_cache->tiles)[*hit];
    // The camera at the press is stored so that on_mouse_move can work from the total offset
    // instead of adding up steps. Without a set camera, or in the treemap, the press can only
    // become a click.
    if (camera->set && graph_mode(mode)) press = {codebase_graph::PressState::Kind::Pan, camera->pan_x, camera->pan_y, camera->scale};
    else press = {codebase_graph::PressState::Kind::Click, 0, 0, 1};
    return;
  }
  if (mode == GraphMode::Treemap) {
    if (pressed_tile_ && pressed_tile_->kind == TreemapTile::Kind::File && files) open_file(pressed_tile_->path, cx);
    return;
  }
  auto hit = hit_test(e.position);
  if (!hit) return;
  if (mode == GraphMode::Dependencies && deps_layout) {
    const auto& g = deps_layout->groups[*hit];
    // Opening is skipped for loose groups, for groups of exactly one file and for the folder
    // already in focus.
    if (!g.loose && g.files.size() != 1 && g.path != focus_of(mode)) set_focus(g.path, cx);
  } else if (mode == GraphMode::Architecture && arch_layout) {
    const auto& b = arch_layout->blocks[*hit];
    if (!b.id.ends_with("/*") && b.files.size() >= 2) set_focus(b.id, cx);
  }
}

void CodebaseGraphView::on_mouse_move(const gui::MouseMoveEvent& e, gui::Context<CodebaseGraphView>& cx) {
  if (press.kind != codebase_graph::PressState::Kind::None) {
    // The button was released where no mouse-up reached the canvas, so the press is dropped and
    // the move counts as hovering.
    if (e.pressed_button != gui::MouseButton::Left) {
      press = {};
    } else if (press.kind == codebase_graph::PressState::Kind::Pan) {
      const float dx = e.position.x.value - press_position.x.value, dy = e.position.y.value - press_position.y.value;
      // Movement up to 4 pixels still counts as a click: an offset of (4, 0) does not drag, (3, 3)
      // at about 4.24 does. Once dragging, it stays a drag even if the pointer returns to its
      // start.
      if (dragged || std::hypot(dx, dy) > 4) {
        dragged = true;
        camera->set = true;
        camera->pan_x = press.pan_x + dx;
        camera->pan_y = press.pan_y + dy;
        camera->scale = press.scale;
        camera->moved = true;
        hovered.reset();
        hover_point.reset();
        cx.notify();
        return;
      }
    }
  }
  auto hit = covered_ ? std::nullopt : hit_test(e.position);
  const gui::Point<float> at{e.position.x.value - canvas_bounds->x, e.position.y.value - canvas_bounds->y};
  if (hit != hovered) {
    hovered = hit;
    if (mode == GraphMode::Treemap) hover_point = hit ? std::optional<gui::Point<float>>(at) : std::nullopt;
    cx.notify();
    return;
  }
  if (mode != GraphMode::Treemap) return;
  // In the treemap the stored point follows the pointer within one tile as well, so a move without
  // a change of tile still notifies.
  if ((hit && hover_point != std::optional<gui::Point<float>>(at)) || (!hit && hover_point)) {
    hover_point = hit ? std::optional<gui::Point<float>>(at) : std::nullopt;
    cx.notify();
  }
}

void CodebaseGraphView::cover_canvas(bool over, gui::Context<CodebaseGraphView>& cx) {
  // A count and not a flag, because the pointer may enter a second cover before it leaves the
  // first: 1, 2, 1 stays covered. The floor of 0 keeps a surplus leave from hiding a later enter.
  covered_ = over ? covered_ + 1 : std::max(covered_ - 1, 0);
  if (!covered_ || (!hovered && !hover_point)) return;
  hovered.reset();
  hover_point.reset();
  cx.notify();
}

void CodebaseGraphView::on_mouse_up(const gui::MouseUpEvent& e, gui::Context<CodebaseGraphView>& cx) {
  // The second press of a double click sets no press, so its release ends here and does not toggle
  // the selection again.
  if (press.kind == codebase_graph::PressState::Kind::None) return;
  press = {};
  if (dragged) {
    cx.notify();
    return;
  }
  auto hit = hit_test(e.position);
  if (mode == GraphMode::Treemap) {
    if (!hit || !treemap_cache->tiles) return select_file(std::nullopt, cx);
    const auto& tile = (*treemap_cache->tiles)[*hit];
    if (tile.kind == TreemapTile::Kind::File) select_file(selected == tile.path ? std::nullopt : std::optional<std::string>(tile.path), cx);
    else set_focus(tile.path, cx);
    return;
  }
  // Clicking the selected node again, or empty canvas, clears the selection. The click also
  // overrides a repick_ still pending from a reload.
  selected_node = (hit && hit == selected_node) ? std::nullopt : hit;
  repick_.reset();
  cx.notify();
}

void CodebaseGraphView::reveal_path(const std::string& path, gui::Context<CodebaseGraphView>& cx) {
  if (!shared_files) return;
  if (mode == GraphMode::Treemap) {
    auto slash = path.rfind('/');
    // The folder of "src/a/b.cpp" is "src/a"; a path without a slash lies in the root, the empty
    // string.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string shown = codebase_layout::find_path(shared_files->root, folder).back()->path;
    if (shown != focus[0]) {
      // The focus is set directly because set_focus would also clear the selected file, and a file
      // already selected would then be fetched again.
      focus[0] = std::move(shown);
      hovered.reset();
      hover_point.reset();
    }
    select_file(path, cx);
    return;
  }
  auto& f = focus[static_cast<std::size_t>(mode)];
  if (!f.empty()) {
    f.clear();
    drop_layouts();
    camera->set = false;
    hovered.reset();
    selected_node.reset();
  }
  repick_.reset();
  // The layout is needed now, since the loops below search its groups or blocks. repick_ is
  // cleared first, or ensure_layout would restore the older selection.
  ensure_layout();
  const auto& files_list = shared_files->files;
  auto it = std::find_if(files_list.begin(), files_list.end(), [&](const codebase_layout::ModelFile& m) { return m.path == path; });
  if (it == files_list.end()) return;
  const codebase_layout::Index index = static_cast<codebase_layout::Index>(it - files_list.begin());
  // The loops run only while selected_node is empty, so an old selection would stop the search
  // before it began. The first group or block holding the file's index wins.
  selected_node.reset();
  auto holds = [index](const std::vector<codebase_layout::Index>& v) { return std::find(v.begin(), v.end(), index) != v.end(); };
  if (mode == GraphMode::Dependencies && deps_layout) {
    for (std::size_t i = 0; i < deps_layout->groups.size() && !selected_node; ++i)
      if (holds(deps_layout->groups[i].files)) selected_node = i;
  } else if (arch_layout) {
    for (std::size_t i = 0; i < arch_layout->blocks.size() && !selected_node; ++i)
      if (holds(arch_layout->blocks[i].files)) selected_node = i;
  }
  cx.notify();
}

// Changes the focus of the current mode only. In a graph mode the layouts depend on it and are
// rebuilt on the next ensure_layout, with the camera unset; in the treemap the selected file is
// cleared instead.
void CodebaseGraphView::set_focus(std::string path, gui::Context<CodebaseGraphView>& cx) {
  auto& f = focus[static_cast<std::size_t>(mode)];
  if (f == path) return;
  f = std::move(path);
  if (graph_mode(mode)) {
    drop_layouts();
    camera->set = false;
    hovered.reset();
    selected_node.reset();
    repick_.reset();
  } else {
    // The hovered index points into the tiles of the folder that was shown.
    hovered.reset();
    hover_point.reset();
    select_file(std::nullopt, cx);
  }
  cx.notify();
}

void CodebaseGraphView::clear_search_field(gui::Context<CodebaseGraphView>& cx) {
  if (search_input) search_input->update(cx, [](kit::TextEditor& t, gui::Context<kit::TextEditor>& c) { t.clear(c); });
}

// Returns true when the key was used here. Arrows and enter are used only while there are matches,
// escape in any case.
bool CodebaseGraphView::search_key(std::string_view key, gui::Context<CodebaseGraphView>& cx) {
  const std::size_t n = matches.size();
  if (key == "up" && n > 0) {
    // n is added first because the cursor is unsigned: with 3 matches, up from 0 gives (3 + 0 - 1)
    // % 3 = 2.
    match_cursor = (n + match_cursor - 1) % n;
  } else if (key == "down" && n > 0) {
    match_cursor = (match_cursor + 1) % n;
  } else if (key == "enter" && n > 0) {
    choose_match(match_cursor, cx);
    return true;
  } else if (key == "escape") {
    clear_search_field(cx);
    matches.clear();
  } else {
    return false;
  }
  cx.notify();
  return true;
}

void CodebaseGraphView::choose_match(std::size_t index, gui::Context<CodebaseGraphView>& cx) {
  if (index >= matches.size()) return;
  // The path is copied, as a reference into matches would dangle once they are cleared.
  const std::string path = matches[index].path;
  clear_search_field(cx);
  matches.clear();
  reveal_path(path, cx);
}
