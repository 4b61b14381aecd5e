#include "views/documents/graph_page.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "api/client_graph.h"
#include "gui/image/image_decoder.h"
#include "gui/loop_dispatcher.h"
#include "gui/render/path_raster.h"
#include "gui/window.h"
#include "state/changes.h"
#include "state/documents/graph_prefs.h"
#include "state/saved_page.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/page_header.h"
#include "views/ui/placeholders.h"
#include "views/ui/tooltips.h"

namespace graph {

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Document: return "document";
    case Kind::Folder: return "folder";
    case Kind::Group: return "group";
    case Kind::Space: return "space";
    case Kind::Issue: return "issue";
    case Kind::Other: break;
  }
  return "unknown";
}

std::optional<Kind> kind_of_name(std::string_view name) {
  for (Kind k : kHideable)
    if (kind_name(k) == name) return k;
  return std::nullopt;
}

std::string_view legend_label(Kind kind) {
  switch (kind) {
    case Kind::Document: return "Documents";
    case Kind::Folder: return "Folders";
    case Kind::Group: return "Groups";
    case Kind::Space: return "Spaces";
    case Kind::Issue: return "Issues";
    case Kind::Other: break;
  }
  return "Other";
}

namespace {

float base_size(Kind kind) {
  switch (kind) {
    case Kind::Document: return 2.8f;
    case Kind::Folder: return 3.0f;
    case Kind::Group: return 5.5f;
    case Kind::Space: return 4.5f;
    case Kind::Issue: return 3.2f;
    case Kind::Other: break;
  }
  return 2.5f;
}

}  // namespace

gui::Hsla kind_colour(Kind kind, const theme::ThemePalette& p) {
  switch (kind) {
    case Kind::Document: return p.fg_muted;
    case Kind::Folder: return p.fg_faint;
    case Kind::Group: return p.accent_bright;
    case Kind::Space: return p.done;
    case Kind::Issue: return p.in_progress;
    case Kind::Other: break;
  }
  return p.fg_faint;
}

namespace {

constexpr std::array<std::string_view, 6> kStatuses{"backlog", "todo", "in_progress", "in_review", "done", "canceled"};
constexpr std::array<Kind, 6> kKinds{Kind::Document, Kind::Folder, Kind::Group, Kind::Space, Kind::Issue, Kind::Other};

}  // namespace

std::uint8_t colour_key(const api::WorkspaceGraphNode& node) {
  if (node.kind == Kind::Issue && node.status)
    for (std::size_t k = 0; k < kStatuses.size(); ++k)
      if (*node.status == kStatuses[k]) return static_cast<std::uint8_t>(kKinds.size() + k);
  return static_cast<std::uint8_t>(std::find(kKinds.begin(), kKinds.end(), node.kind) - kKinds.begin());
}

gui::Hsla key_colour(std::uint8_t key, const theme::ThemePalette& p) {
  if (key < kKinds.size()) return kind_colour(kKinds[key], p);
  switch (key - kKinds.size()) {
    case 0: return p.status_backlog_glyph;
    case 1: return p.status_todo_glyph;
    case 2: return p.in_progress;
    case 3: return p.in_review;
    case 4: return p.issue_done;
    default: return p.canceled;
  }
}


float node_radius(const api::WorkspaceGraphNode& node) {
  return std::sqrt(static_cast<float>(node.degree)) * 1.6f + base_size(node.kind);
}

std::string counts_line(const api::WorkspaceGraph& graph) {
  std::size_t documents = 0;
  for (const auto& n : graph.nodes)
    if (n.kind == Kind::Document) ++documents;
  const std::size_t links = graph.edges.size();
  return std::to_string(documents) + (documents == 1 ? " document · " : " documents · ") + std::to_string(links) +
         (links == 1 ? " link" : " links");
}

api::Result<api::WorkspaceGraph> load(const api::ApiClient& client, const std::optional<std::string>& workspace,
                                         const std::optional<std::vector<std::string>>& workspaces) {
  std::vector<std::string> ids;
  if (workspaces) ids = *workspaces;
  else if (workspace) ids.push_back(*workspace);
  api::WorkspaceGraph out;
  std::size_t failed = 0;
  std::optional<api::Result<api::WorkspaceGraph>> last_failure;
  for (const auto& id : ids) {
    auto r = api::get_graph(client, id);
    if (!r) {
      ++failed;
      last_failure.emplace(std::move(r));
      continue;
    }
    for (auto& n : r->nodes) out.nodes.push_back(std::move(n));
    for (auto& e : r->edges) out.edges.push_back(std::move(e));
  }
  if (!ids.empty() && failed == ids.size()) return std::move(*last_failure);
  return out;
}

Picture lay_out(const api::WorkspaceGraph& graph, const std::vector<Kind>& hidden, const graph_layout::GraphLayout* previous) {
  Picture pic;
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::string> ids;
  for (const auto& n : graph.nodes) {
    if (n.kind == Kind::Other || std::find(hidden.begin(), hidden.end(), n.kind) != hidden.end()) continue;
    index.emplace(n.id, pic.nodes.size());
    ids.push_back(n.id);
    pic.nodes.push_back(n);
  }
  std::vector<std::pair<std::string, std::string>> links;
  for (const auto& e : graph.edges) {
    if (!index.contains(e.source) || !index.contains(e.target)) continue;
    links.emplace_back(e.source, e.target);
    pic.edge_kinds.push_back(e.kind);
  }
  pic.layout = graph_layout::make(std::move(ids), links, previous);
  graph_layout::simulate(pic.layout);
  pic.radii.reserve(pic.nodes.size());
  pic.colour_keys.reserve(pic.nodes.size());
  for (const auto& n : pic.nodes) {
    if ((n.kind == Kind::Group || n.kind == Kind::Space) && !n.label.empty())
      pic.always_labelled.push_back(static_cast<std::uint32_t>(pic.radii.size()));
    pic.radii.push_back(node_radius(n));
    pic.colour_keys.push_back(colour_key(n));
  }
  pic.neighbours.resize(pic.nodes.size());
  for (const auto& [s, t] : pic.layout.links) {
    if (s == t) continue;
    pic.neighbours[s].push_back(t);
    pic.neighbours[t].push_back(s);
  }
  index_cells(pic);
  return pic;
}

namespace {

// The column (or row) of the cell holding `v`.
std::size_t cell_coord(float v, float origin, float size, std::size_t n) { return std::min(static_cast<std::size_t>((v - origin) / size), n - 1); }

}  // namespace

void index_cells(Picture& pic) {
  auto& c = pic.cells;
  c = {};
  const auto& st = pic.layout.states;
  if (st.empty()) return;
  float x0 = st[0].x, x1 = st[0].x, y0 = st[0].y, y1 = st[0].y;
  for (const auto& s : st) x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
  for (float r : pic.radii) c.max_radius = std::max(c.max_radius, r);
  // About four nodes a cell, and no more than 512 cells a side.
  const float area = std::max((x1 - x0) * (y1 - y0), 1.f);
  c.size = std::max({std::sqrt(area * 4 / static_cast<float>(st.size())), (x1 - x0) / 512, (y1 - y0) / 512, 1.f});
  c.x0 = x0;
  c.y0 = y0;
  c.cols = static_cast<std::size_t>((x1 - x0) / c.size) + 1;
  c.rows = static_cast<std::size_t>((y1 - y0) / c.size) + 1;
  auto cell_of = [&](std::size_t i) { return std::pair{cell_coord(st[i].x, x0, c.size, c.cols), cell_coord(st[i].y, y0, c.size, c.rows)}; };
  // Counting sort into cells, keeping the layout order within each.
  auto fill = [&](std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& items, const std::vector<std::pair<std::size_t, std::uint32_t>>& keyed,
                  std::size_t cells) {
    start.assign(cells + 1, 0);
    for (const auto& [cell, _] : keyed) ++start[cell + 1];
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    items.resize(keyed.size());
    std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
    for (const auto& [cell, item] : keyed) items[at[cell]++] = item;
  };
  std::vector<std::pair<std::size_t, std::uint32_t>> keyed;
  keyed.reserve(st.size());
  for (std::size_t i = 0; i < st.size(); ++i) {
    const auto [cx, cy] = cell_of(i);
    keyed.emplace_back(cy * c.cols + cx, static_cast<std::uint32_t>(i));
  }
  fill(c.node_start, c.nodes, keyed, c.cols * c.rows);
  keyed.clear();
  std::vector<std::uint32_t> long_ones;
  for (std::size_t e = 0; e < pic.layout.links.size(); ++e) {
    const auto [s, t] = pic.layout.links[e];
    const auto [sx, sy] = cell_of(s);
    const auto [tx, ty] = cell_of(t);
    const bool touching = (sx > tx ? sx - tx : tx - sx) <= 1 && (sy > ty ? sy - ty : ty - sy) <= 1;
    if (touching) keyed.emplace_back(sy * c.cols + sx, static_cast<std::uint32_t>(e));
    else long_ones.push_back(static_cast<std::uint32_t>(e));
  }
  fill(c.link_start, c.links, keyed, c.cols * c.rows);
  // Each long link in the coarse cells its line crosses: row by row, the columns between where
  // it enters and leaves the row.
  keyed.clear();
  c.coarse_cols = (c.cols + Picture::Cells::kCoarse - 1) / Picture::Cells::kCoarse;
  c.coarse_rows = (c.rows + Picture::Cells::kCoarse - 1) / Picture::Cells::kCoarse;
  const float coarse = c.size * static_cast<float>(Picture::Cells::kCoarse);
  auto coarse_at = [](float v, std::size_t n) { return v <= 0 ? std::size_t{0} : std::min(static_cast<std::size_t>(v), n - 1); };
  for (std::uint32_t e : long_ones) {
    const auto [s, t] = pic.layout.links[e];
    float ax = (st[s].x - x0) / coarse, ay = (st[s].y - y0) / coarse, bx = (st[t].x - x0) / coarse, by = (st[t].y - y0) / coarse;
    if (ay > by) std::swap(ax, bx), std::swap(ay, by);
    const std::size_t row_a = coarse_at(ay, c.coarse_rows), row_b = coarse_at(by, c.coarse_rows);
    for (std::size_t row = row_a; row <= row_b; ++row) {
      const float top = std::max(ay, static_cast<float>(row)), bottom = std::min(by, static_cast<float>(row + 1));
      auto x_at = [&](float y) { return by > ay ? ax + (bx - ax) * (y - ay) / (by - ay) : ax; };
      float xa = row == row_a ? ax : x_at(top), xb = row == row_b ? bx : x_at(bottom);
      if (by == ay) xa = ax, xb = bx;
      if (xa > xb) std::swap(xa, xb);
      for (std::size_t col = coarse_at(xa, c.coarse_cols), last = coarse_at(xb, c.coarse_cols); col <= last; ++col)
        keyed.emplace_back(row * c.coarse_cols + col, e);
    }
  }
  fill(c.long_start, c.long_links, keyed, c.coarse_cols * c.coarse_rows);
}

namespace {

// The cells that a world rectangle touches, widened by `ring` cells; none without cells.
struct CellSpan {
  std::size_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // [x0, x1) x [y0, y1)
};
CellSpan cells_over(const Picture::Cells& c, float wx0, float wy0, float wx1, float wy1, std::size_t ring) {
  if (c.cols == 0 || wx1 < wx0 || wy1 < wy0) return {};
  auto clamp_to = [](float v, std::size_t n) {
    return v <= 0 ? std::size_t{0} : std::min(static_cast<std::size_t>(v), n - 1);
  };
  CellSpan s;
  const std::size_t ax = clamp_to((wx0 - c.x0) / c.size, c.cols), bx = clamp_to((wx1 - c.x0) / c.size, c.cols);
  const std::size_t ay = clamp_to((wy0 - c.y0) / c.size, c.rows), by = clamp_to((wy1 - c.y0) / c.size, c.rows);
  if (wx1 < c.x0 - c.size * float(ring + 1) || wy1 < c.y0 - c.size * float(ring + 1) ||
      wx0 > c.x0 + c.size * float(c.cols + ring + 1) || wy0 > c.y0 + c.size * float(c.rows + ring + 1))
    return {};
  s.x0 = ax > ring ? ax - ring : 0;
  s.y0 = ay > ring ? ay - ring : 0;
  s.x1 = std::min(bx + ring + 1, c.cols);
  s.y1 = std::min(by + ring + 1, c.rows);
  return s;
}

}  // namespace

using gui::px;

void JoinedOutline::close_shape(std::size_t first) {
  points_.push_back(points_[first]);
  firsts_.push_back(first);
}

void JoinedOutline::add_bar(graph_camera::Vec a, graph_camera::Vec b, float width) {
  const float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
  if (len < 1e-6f) return;
  const float h = width / 2, nx = -dy / len * h, ny = dx / len * h;
  const std::size_t first = points_.size();
  points_.insert(points_.end(), {{px(a.x + nx), px(a.y + ny)}, {px(b.x + nx), px(b.y + ny)}, {px(b.x - nx), px(b.y - ny)},
                                 {px(a.x - nx), px(a.y - ny)}});
  close_shape(first);
}

void JoinedOutline::add_shape(graph_camera::Vec c, float r, std::span<const graph_camera::Vec> unit) {
  const std::size_t first = points_.size();
  for (const auto& u : unit) points_.push_back({px(c.x + r * u.x), px(c.y + r * u.y)});
  close_shape(first);
}

std::vector<JoinedOutline::Point> JoinedOutline::take() {
  // Back through the first points of every shape but the last, to the start.
  points_.reserve(points_.size() + firsts_.size());
  for (std::size_t k = firsts_.size(); k-- > 1;) points_.push_back(points_[firsts_[k - 1]]);
  firsts_.clear();
  return std::move(points_);
}

std::vector<std::vector<JoinedOutline::Point>> JoinedOutline::take_shapes() {
  std::vector<std::vector<Point>> out;
  out.reserve(firsts_.size());
  for (std::size_t k = 0; k < firsts_.size(); ++k) {
    const auto from = points_.begin() + static_cast<std::ptrdiff_t>(firsts_[k]);
    out.emplace_back(from, k + 1 < firsts_.size() ? points_.begin() + static_cast<std::ptrdiff_t>(firsts_[k + 1]) : points_.end());
  }
  points_.clear();
  firsts_.clear();
  return out;
}

}  // namespace graph

using graph::Kind;
using graph_camera::Vec;
using gui::px;

GraphPage::GraphPage(std::shared_ptr<const api::ApiClient> client, std::optional<std::string> workspace,
                     std::optional<std::vector<std::string>> workspaces, std::filesystem::path prefs_file)
    : client_(std::move(client)),
      workspace_(std::move(workspace)),
      workspaces_(std::move(workspaces)),
      prefs_file_(prefs_file.empty() ? graph_prefs::path() : std::move(prefs_file)) {
  for (const auto& name : graph_prefs::load(prefs_file_).hidden)
    if (auto k = graph::kind_of_name(name); k && std::find(hidden_.begin(), hidden_.end(), *k) == hidden_.end())
      hidden_.push_back(*k);
}

gui::Entity<GraphPage> GraphPage::make(gui::App& cx, std::shared_ptr<const api::ApiClient> client,
                                       std::optional<std::string> workspace,
                                       std::optional<std::vector<std::string>> workspaces, std::filesystem::path prefs_file) {
  return cx.new_entity<GraphPage>([&](gui::Context<GraphPage>& c) {
    GraphPage page(std::move(client), std::move(workspace), std::move(workspaces), std::move(prefs_file));
    page.start_loader(c);
    return page;
  });
}

std::optional<std::string> GraphPage::hovered() const {
  if (!hovered_ || !picture_ || *hovered_ >= picture_->nodes.size()) return std::nullopt;
  return picture_->nodes[*hovered_].id;
}

void GraphPage::start_loader(gui::Context<GraphPage>& cx) {
  auto client = client_;
  auto workspace = workspace_;
  auto workspaces = workspaces_;
  loader_ = cx.spawn([client, workspace, workspaces](gui::WeakEntity<GraphPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    while (true) {
      auto fetch = acx.background_spawn([client, workspace, workspaces] { return graph::load(*client, workspace, workspaces); });
      api::Result<api::WorkspaceGraph> result = co_await fetch;
      if (result) {
        api::WorkspaceGraph g = std::move(*result);
        if (!self.update(acx, [&g](GraphPage& me, gui::Context<GraphPage>& c) { me.apply_graph(std::move(g), c); })) co_return;
      }
      auto wait = changes::wait_for_topics(acx, {changes::ChangeTopic::Documents}, std::chrono::seconds(60));
      co_await wait;
    }
  });
}

void GraphPage::apply_graph(api::WorkspaceGraph graph, gui::Context<GraphPage>& cx) {
  if (graph_ && *graph_ == graph) return;
  graph_ = std::move(graph);
  count_kinds();
  relayout(cx);
  cx.notify();
}

void GraphPage::relayout(gui::Context<GraphPage>& cx) {
  if (!graph_) return;
  api::WorkspaceGraph g = *graph_;
  std::vector<Kind> hidden = hidden_;
  std::optional<graph_layout::GraphLayout> previous;
  if (picture_) previous = picture_->layout;
  layout_task_ = cx.spawn([g = std::move(g), hidden = std::move(hidden), previous = std::move(previous)](
                              gui::WeakEntity<GraphPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    auto work = acx.background_spawn([g, hidden, previous] {
      return std::make_shared<const graph::Picture>(graph::lay_out(g, hidden, previous ? &*previous : nullptr));
    });
    std::shared_ptr<const graph::Picture> pic = co_await work;
    self.update(acx, [&pic](GraphPage& me, gui::Context<GraphPage>& c) { me.take_picture(std::move(pic), c); });
  });
}

void GraphPage::take_picture(std::shared_ptr<const graph::Picture> picture, gui::Context<GraphPage>& cx) {
  picture_ = std::move(picture);
  far_.reset();
  far_hover_.reset();
  hovered_.reset();
  ++layouts_done_;
  cx.notify();
}

void GraphPage::show_laid_out(api::WorkspaceGraph graph, std::shared_ptr<const graph::Picture> picture, gui::Context<GraphPage>& cx) {
  graph_ = std::move(graph);
  count_kinds();
  layout_task_ = {};
  take_picture(std::move(picture), cx);
}

void GraphPage::count_kinds() {
  kind_counts_.fill(0);
  has_document_ = false;
  if (!graph_) return;
  counts_line_ = gui::SharedString(graph::counts_line(*graph_));
  for (const auto& n : graph_->nodes) {
    has_document_ = has_document_ || n.kind == Kind::Document;
    for (std::size_t k = 0; k < graph::kHideable.size(); ++k)
      if (n.kind == graph::kHideable[k]) ++kind_counts_[k];
  }
}

namespace {

// graph.json is written off the main thread; two quick toggles must not land in the wrong order,
// so a save that finds a later one already written gives way.
void save_in_order(const graph_prefs::GraphPagePrefs& prefs, const std::filesystem::path& file, gui::Context<GraphPage>& cx) {
  static std::atomic<std::uint64_t> asked{0};
  static std::mutex written_lock;
  static std::uint64_t written = 0;
  const std::uint64_t turn = ++asked;
  cx.background_spawn([prefs, file, turn] {
      std::lock_guard lock(written_lock);
      if (turn < written) return;
      graph_prefs::save(prefs, file);
      written = turn;
    }).detach();
}

}  // namespace

void GraphPage::toggle_kind(Kind kind, gui::Context<GraphPage>& cx) {
  if (auto it = std::find(hidden_.begin(), hidden_.end(), kind); it != hidden_.end()) hidden_.erase(it);
  else hidden_.push_back(kind);
  graph_prefs::GraphPagePrefs prefs;
  for (Kind k : graph::kHideable)
    if (std::find(hidden_.begin(), hidden_.end(), k) != hidden_.end()) prefs.hidden.emplace_back(graph::kind_name(k));
  save_in_order(prefs, prefs_file_, cx);
  hovered_.reset();
  relayout(cx);
  cx.notify();
}

namespace {

Vec to_world(const graph_camera::View& view, Vec screen) {
  return {(screen.x - view.screen_origin.x) / view.scale + view.world_centre.x, (screen.y - view.screen_origin.y) / view.scale + view.world_centre.y};
}

// The items the cells of `span` list, and `extra` (in order), in layout order unless `any_order`;
// every one of `all` without cells.
std::vector<std::uint32_t> gather(const graph::Picture::Cells& c, const graph::CellSpan& span, const std::vector<std::uint32_t>& start,
                                  const std::vector<std::uint32_t>& items, const std::vector<std::uint32_t>& extra, std::size_t all,
                                  bool any_order = false) {
  std::vector<std::uint32_t> out;
  // Every cell (a fitted view): each item is in one of them or in `extra`.
  if (c.cols == 0 || (span.x0 == 0 && span.y0 == 0 && span.x1 == c.cols && span.y1 == c.rows)) {
    out.resize(all);
    for (std::size_t i = 0; i < all; ++i) out[i] = static_cast<std::uint32_t>(i);
    return out;
  }
  for (std::size_t y = span.y0; y < span.y1; ++y)
    for (std::size_t x = span.x0; x < span.x1; ++x) {
      const std::size_t cell = y * c.cols + x;
      out.insert(out.end(), items.begin() + start[cell], items.begin() + start[cell + 1]);
    }
  if (any_order) {
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  }
  // Only the few of the cells are sorted: `extra` may be long and is in order already.
  std::sort(out.begin(), out.end());
  const auto cut = static_cast<std::ptrdiff_t>(out.size());
  out.insert(out.end(), extra.begin(), extra.end());
  std::inplace_merge(out.begin(), out.begin() + cut, out.end());
  return out;
}

// The nodes whose centre may lie in the screen rectangle [a, b] widened by the largest radius
// and `widen` pixels.
std::vector<std::uint32_t> nodes_near(const graph::Picture& pic, const graph_camera::View& view, Vec a, Vec b, float widen) {
  const auto& c = pic.cells;
  const Vec wa = to_world(view, a), wb = to_world(view, b);
  const float r = c.max_radius + widen / view.scale;
  const auto span = graph::cells_over(c, wa.x - r, wa.y - r, wb.x + r, wb.y + r, 0);
  const auto& st = pic.layout.states;
  // Many of them (a view far out): a pass over every node in order beats sorting those found.
  std::size_t found = 0;
  for (std::size_t y = span.y0; y < span.y1; ++y) found += c.node_start[y * c.cols + span.x1] - c.node_start[y * c.cols + span.x0];
  if (c.cols == 0 || found * 8 < st.size()) return gather(c, span, c.node_start, c.nodes, {}, st.size());
  std::vector<std::uint32_t> out;
  out.reserve(found);
  for (std::size_t i = 0; i < st.size(); ++i) {
    const std::size_t x = graph::cell_coord(st[i].x, c.x0, c.size, c.cols), y = graph::cell_coord(st[i].y, c.y0, c.size, c.rows);
    if (x >= span.x0 && x < span.x1 && y >= span.y0 && y < span.y1) out.push_back(static_cast<std::uint32_t>(i));
  }
  return out;
}

// The links that may cross the screen rectangle [a, b], in no set order (they are painted as
// outlines of one colour each).
std::vector<std::uint32_t> links_near(const graph::Picture& pic, const graph_camera::View& view, Vec a, Vec b) {
  return graph::links_in(pic, {to_world(view, a), to_world(view, b)});
}

}  // namespace

std::vector<std::uint32_t> graph::links_in(const Picture& pic, const WorldRect& area) {
  const auto& c = pic.cells;
  // A link listed by its source's cell lies within one cell of it.
  const auto span = cells_over(c, area.lo.x, area.lo.y, area.hi.x, area.hi.y, 1);
  std::vector<std::uint32_t> out = gather(c, span, c.link_start, c.links, {}, pic.layout.links.size(), true);
  if (c.cols == 0 || out.size() == pic.layout.links.size()) return out;
  // The long ones of the coarse cells under the area, each once.
  const float coarse = c.size * static_cast<float>(Picture::Cells::kCoarse);
  auto at = [](float v, std::size_t n) { return v <= 0 ? std::size_t{0} : std::min(static_cast<std::size_t>(v), n - 1); };
  if (area.hi.x < c.x0 || area.hi.y < c.y0 || area.lo.x > c.x0 + coarse * static_cast<float>(c.coarse_cols) ||
      area.lo.y > c.y0 + coarse * static_cast<float>(c.coarse_rows))
    return out;
  const std::size_t x0 = at((area.lo.x - c.x0) / coarse, c.coarse_cols), x1 = at((area.hi.x - c.x0) / coarse, c.coarse_cols);
  const std::size_t y0 = at((area.lo.y - c.y0) / coarse, c.coarse_rows), y1 = at((area.hi.y - c.y0) / coarse, c.coarse_rows);
  const auto cut = static_cast<std::ptrdiff_t>(out.size());
  for (std::size_t y = y0; y <= y1; ++y)
    out.insert(out.end(), c.long_links.begin() + c.long_start[y * c.coarse_cols + x0], c.long_links.begin() + c.long_start[y * c.coarse_cols + x1 + 1]);
  if (x0 != x1 || y0 != y1) {
    std::sort(out.begin() + cut, out.end());
    out.erase(std::unique(out.begin() + cut, out.end()), out.end());
  }
  return out;
}

namespace {

}  // namespace

std::optional<std::size_t> GraphPage::hit(Vec pointer) const {
  if (!picture_ || !camera_->view) return std::nullopt;
  const auto& view = *camera_->view;
  const auto& states = picture_->layout.states;
  for (std::uint32_t i : nodes_near(*picture_, view, pointer, pointer, 3)) {
    const Vec s = view.to_screen({states[i].x, states[i].y});
    const float r = picture_->radii[i] * view.scale;
    const float dx = s.x - pointer.x, dy = s.y - pointer.y;
    if (dx * dx + dy * dy <= (r + 3) * (r + 3)) return i;
  }
  return std::nullopt;
}

void GraphPage::on_down(Vec at, gui::Context<GraphPage>&) {
  pressed_ = true;
  moved_ = false;
  press_position_ = at;
  press_pan_ = pan_;
}

void GraphPage::on_move(Vec at, bool left_held, gui::Context<GraphPage>& cx) {
  if (pressed_ && !left_held) pressed_ = false;
  if (pressed_) {
    const Vec d{at.x - press_position_.x, at.y - press_position_.y};
    if (!moved_ && d.x * d.x + d.y * d.y <= 16) return;
    moved_ = true;
    pan_ = {press_pan_.x + d.x, press_pan_.y + d.y};
    hovered_.reset();
    cx.notify();
    return;
  }
  auto now = hit(at);
  if (now != hovered_) {
    hovered_ = now;
    cx.notify();
  }
}

void GraphPage::on_up(Vec at, gui::Context<GraphPage>& cx) {
  const bool click = pressed_ && !moved_;
  pressed_ = false;
  if (click) {
    if (!hovered_) hovered_ = hit(at);
    if (hovered_) click_node(*hovered_, cx);
  }
  moved_ = false;
  cx.notify();
}

void GraphPage::click_node(std::size_t index, gui::Context<GraphPage>& cx) {
  if (!picture_ || index >= picture_->nodes.size()) return;
  const auto& node = picture_->nodes[index];
  switch (node.kind) {
    case Kind::Document: cx.emit(app::PageRequest(app::page_request::Open{state::page::Document{node.id}})); break;
    case Kind::Space: cx.emit(app::PageRequest(app::page_request::Open{state::page::Space{node.id}})); break;
    case Kind::Issue: cx.emit(app::PageRequest(app::page_request::Open{state::page::Issue{node.id}})); break;
    case Kind::Folder:
    case Kind::Group: {
      if (!camera_->fit) return;
      const auto& s = picture_->layout.states[index];
      auto pz = graph_camera::focus_on(*camera_->fit, {s.x, s.y}, zoom_, 2.5f);
      pan_ = pz.pan;
      zoom_ = pz.zoom;
      cx.notify();
      break;
    }
    case Kind::Other: break;
  }
}

void GraphPage::on_wheel(const gui::ScrollWheelEvent& e, gui::Context<GraphPage>& cx) {
  if (!camera_->fit || !camera_->view) return;
  const bool lines = e.delta.kind == gui::ScrollDelta::Kind::Lines;
  const float dy = lines ? e.delta.lines.y : e.delta.pixels.y.value;
  const float factor = graph_camera::wheel_factor(dy, lines);
  auto pz = graph_camera::zoom_at(*camera_->view, *camera_->fit, camera_->canvas_centre,
                                  {e.position.x.value, e.position.y.value}, factor);
  pan_ = pz.pan;
  zoom_ = pz.zoom;
  cx.notify();
}

namespace {

// At most this many pixels in radius a node is drawn as a polygon (a folder without its inner
// square, which it only has above it).
constexpr float kSmallNode = 3;

// The corners of a regular polygon around the origin at distance `r`, turning as the outline's
// shapes do.
std::vector<Vec> unit_polygon(int sides, float turn, float r) {
  std::vector<Vec> out;
  for (int k = 0; k < sides; ++k) {
    const float t = turn - static_cast<float>(k) * 2 * std::numbers::pi_v<float> / static_cast<float>(sides);
    out.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return out;
}

// The polygon a small node of `r` pixels is drawn as: as many corners as keep the outline within
// about a fifth of a pixel of a circle.
const std::vector<Vec>& small_shape(Kind kind, float r) {
  static const auto kSquare = unit_polygon(4, std::numbers::pi_v<float> / 4, std::numbers::sqrt2_v<float>);
  static const std::array<std::vector<Vec>, 3> kRound{unit_polygon(4, 0, 1), unit_polygon(6, 0, 1), unit_polygon(8, 0, 1)};
  return kind == Kind::Folder ? kSquare : kRound[r < 1.25f ? 0 : r < 2.25f ? 1 : 2];
}

// A link's look when nothing is hovered: link, contains, faint.
std::size_t link_look(api::WorkspaceGraphEdgeKind kind) {
  return kind == api::WorkspaceGraphEdgeKind::Link ? 0 : kind == api::WorkspaceGraphEdgeKind::Contains ? 1 : 2;
}

// The outline of each colour in the order the colours first come.
class OutlinesByColour {
 public:
  graph::JoinedOutline& of(gui::Hsla colour) {
    if (last_ < list_.size() && list_[last_].first == colour) return list_[last_].second;
    for (last_ = 0; last_ < list_.size(); ++last_)
      if (list_[last_].first == colour) return list_[last_].second;
    return list_.emplace_back(colour, graph::JoinedOutline{}).second;
  }
  std::vector<std::pair<gui::Hsla, graph::JoinedOutline>>& all() { return list_; }

 private:
  std::vector<std::pair<gui::Hsla, graph::JoinedOutline>> list_;
  std::size_t last_ = 0;
};

// The part of a convex contour right of x = `at` (left of it when `flip`).
std::vector<gui::DevicePoint> convex_part_right_of(const std::vector<gui::DevicePoint>& in, float at, bool flip = false) {
  std::vector<gui::DevicePoint> out;
  out.reserve(in.size() + 2);
  auto inside = [&](const gui::DevicePoint& q) { return flip ? q.x <= at : q.x >= at; };
  for (std::size_t k = 0; k < in.size(); ++k) {
    const gui::DevicePoint& a = in[k];
    const gui::DevicePoint& b = in[(k + 1) % in.size()];
    if (inside(a)) out.push_back(a);
    if (inside(a) != inside(b)) out.push_back({at, a.y + (b.y - a.y) * (at - a.x) / (b.x - a.x)});
  }
  return out;
}

// Unmapping the megabytes of a far image's pixels takes longer than a frame's share, and its last
// owner (the page or the frame that showed it) lets go on the main thread: a thread of its own
// frees it. Never destroyed, so that an image let go at exit still has it.
void free_elsewhere(gui::RenderImage* image) {
  static gui::ThreadPool* const freeing = new gui::ThreadPool(1);
  freeing->post([image] { delete image; });
}

}  // namespace

namespace graph {

std::array<gui::Hsla, 3 + kColourKeys> far_colours(const theme::ThemePalette& p) {
  std::array<gui::Hsla, 3 + kColourKeys> out{ui::with_alpha(p.accent_bright, 0.45f), p.line, ui::with_alpha(p.fg_faint, 0.6f)};
  for (std::size_t k = 0; k < kColourKeys; ++k) out[3 + k] = key_colour(static_cast<std::uint8_t>(k), p);
  return out;
}

std::array<gui::Hsla, 3 + kColourKeys> hover_colours(const theme::ThemePalette& p) {
  std::array<gui::Hsla, 3 + kColourKeys> out;
  out.fill(p.line);
  out[0] = out[1] = out[2] = ui::with_alpha(p.line, 0.5f);
  return out;
}

bool far_enough(const Picture& pic, float scale) { return !pic.nodes.empty() && pic.cells.max_radius * scale <= kSmallNode; }

WorldRect nodes_box(const Picture& pic, float margin) {
  const auto& c = pic.cells;
  return {{c.x0 - margin, c.y0 - margin},
          {c.x0 + static_cast<float>(c.cols) * c.size + margin, c.y0 + static_cast<float>(c.rows) * c.size + margin}};
}

namespace {

constexpr int kFarImageSide = 4096;

// The whole graph's far image: the nodes' box grown by the largest radius and two pixels.
WorldRect whole_area(const Picture& pic, float scale) { return nodes_box(pic, pic.cells.max_radius + 2 / scale); }

}  // namespace

WorldRect far_area(const Picture& pic, float scale, float device_scale, const WorldRect& shown) {
  const WorldRect whole = whole_area(pic, scale);
  // Two pixels spare for the snap below.
  const float k = scale * device_scale, most = static_cast<float>(kFarImageSide - 2) / k;
  auto span = [most](float lo, float hi) {
    const float mid = (lo + hi) / 2, half = std::max(std::min(2 * (hi - lo), most), hi - lo) / 2;
    return std::pair{mid - half, mid + half};
  };
  const auto [x0, x1] = span(shown.lo.x, shown.hi.x);
  const auto [y0, y1] = span(shown.lo.y, shown.hi.y);
  WorldRect out = whole.intersect({{x0, y0}, {x1, y1}});
  if (out.empty()) return out;
  // Whole pixels from the whole graph's top left, so that the part is the whole's pixels.
  out.lo = {whole.lo.x + std::floor((out.lo.x - whole.lo.x) * k) / k, whole.lo.y + std::floor((out.lo.y - whole.lo.y) * k) / k};
  return out;
}

std::shared_ptr<const FarImage> make_far_image(std::shared_ptr<const Picture> picture, float scale, float device_scale,
                                               const std::array<gui::Hsla, 3 + kColourKeys>& colours, std::optional<WorldRect> part,
                                               bool split) {
  if (!picture) return nullptr;
  const Picture& pic = *picture;
  const auto& st = pic.layout.states;
  if (st.empty() || !far_enough(pic, scale)) return nullptr;
  const WorldRect area = part ? *part : whole_area(pic, scale);
  const float k = scale * device_scale;
  const Vec origin = area.lo;
  const int iw = static_cast<int>(std::ceil((area.hi.x - origin.x) * k)), ih = static_cast<int>(std::ceil((area.hi.y - origin.y) * k));
  if (iw <= 0 || ih <= 0 || iw > kFarImageSide || ih > kFarImageSide) return nullptr;
  auto dev = [&](std::size_t i) { return Vec{(st[i].x - origin.x) * k, (st[i].y - origin.y) * k}; };
  // What lies wholly outside the image is left out (a link by the box of its ends).
  const float reach = pic.cells.max_radius + 2 / scale;
  const WorldRect keep{{area.lo.x - reach, area.lo.y - reach}, {area.hi.x + reach, area.hi.y + reach}};
  auto outside = [&](float xa, float ya, float xb, float yb) {
    return std::max(xa, xb) < keep.lo.x || std::min(xa, xb) > keep.hi.x || std::max(ya, yb) < keep.lo.y || std::min(ya, yb) > keep.hi.y;
  };

  // Looks of one colour (all of them, dimmed) are one outline, where crossings do not add up.
  std::array<JoinedOutline, 3> links;
  std::array<std::size_t, 3> into{0, colours[1] == colours[0] ? 0u : 1u, colours[2] == colours[0] ? 0u : colours[2] == colours[1] ? 1u : 2u};
  for (std::size_t e = 0; e < pic.layout.links.size(); ++e) {
    const auto [s, t] = pic.layout.links[e];
    const float dx = (st[s].x - st[t].x) * scale, dy = (st[s].y - st[t].y) * scale;
    if (dx * dx + dy * dy < 0.25f || outside(st[s].x, st[s].y, st[t].x, st[t].y)) continue;
    links[into[link_look(pic.edge_kinds[e])]].add_bar(dev(s), dev(t), device_scale);
  }
  // The colours in the order of the whole graph, so that a part overlaps them as the whole does.
  OutlinesByColour small;
  for (std::size_t i = 0; i < st.size(); ++i) {
    JoinedOutline& outline = small.of(colours[3 + pic.colour_keys[i]]);
    if (outside(st[i].x, st[i].y, st[i].x, st[i].y)) continue;
    const float r = pic.radii[i] * scale;
    outline.add_shape(dev(i), r * device_scale, small_shape(pic.nodes[i].kind, r));
  }

  auto new_image = [&] {
    std::shared_ptr<gui::RenderImage> image(new gui::RenderImage, free_elsewhere);
    image->id = gui::next_image_id();
    image->size = {iw, ih};
    image->rgba.assign(static_cast<std::size_t>(iw) * static_cast<std::size_t>(ih) * 4, 0);
    return image;
  };
  std::shared_ptr<gui::RenderImage> image = new_image(), nodes = split ? new_image() : nullptr;
  // Each colour's coverage over what lies below it, straight alpha as the renderer blends; in bands
  // of rows, so that each pass covers only the rows a shape touches.
  constexpr int kBand = 64;
  const std::size_t bands = static_cast<std::size_t>((ih + kBand - 1) / kBand);
  struct Layer {
    gui::Rgba colour;
    gui::RenderImage* into;
    std::vector<gui::Path> bands;
  };
  std::vector<Layer> layers;
  auto add_layer = [&](JoinedOutline& outline, gui::Hsla colour, gui::RenderImage* into) {
    if (outline.empty()) return;
    Layer& layer = layers.emplace_back(Layer{colour.to_rgba(), into, std::vector<gui::Path>(bands)});
    for (auto& shape : outline.take_shapes()) {
      float top = shape[0].y.value, bottom = top;
      for (const auto& q : shape) top = std::min(top, q.y.value), bottom = std::max(bottom, q.y.value);
      const auto first = static_cast<std::size_t>(std::clamp(static_cast<int>(top) / kBand, 0, static_cast<int>(bands) - 1));
      const auto last = static_cast<std::size_t>(std::clamp(static_cast<int>(bottom) / kBand, 0, static_cast<int>(bands) - 1));
      std::vector<gui::DevicePoint> contour;
      contour.reserve(shape.size());
      float left = shape[0].x.value, right = left;
      for (const auto& q : shape) contour.push_back({q.x.value, q.y.value}), left = std::min(left, q.x.value), right = std::max(right, q.x.value);
      // The rasteriser sums coverage from its clip's left edge: a shape that crosses it is cut
      // there first, so that its pixels inside come out as those of the whole graph's image.
      if (left < -1) contour = convex_part_right_of(contour, -1);
      if (right > static_cast<float>(iw) + 1) contour = convex_part_right_of(contour, static_cast<float>(iw) + 1, true);
      if (contour.size() < 3) continue;
      for (std::size_t band = first; band <= last; ++band) layer.bands[band].contours.push_back(contour);
    }
  };
  for (std::size_t g = 0; g < links.size(); ++g) add_layer(links[g], colours[g], image.get());
  for (auto& [colour, outline] : small.all()) add_layer(outline, colour, split ? nodes.get() : image.get());
  for (std::size_t band = 0; band < bands; ++band) {
    const float y0 = static_cast<float>(band * kBand);
    // Wider than the image: the coverage of a shape that crosses a side is then that of its own
    // pixels there (the column at the clip's edge would take only its part inside the clip).
    const gui::DeviceBounds clip{{-2, y0}, {static_cast<float>(iw + 4), std::min(static_cast<float>(kBand), static_cast<float>(ih) - y0)}};
    for (const Layer& layer : layers) {
      if (layer.bands[band].contours.empty()) continue;
      const gui::PathMask mask = gui::rasterize_path(layer.bands[band], clip);
      const gui::Rgba& rgba = layer.colour;
      const int mw = mask.bounds.size.width;
      const int x_from = std::max(0, -mask.bounds.origin.x), x_to = std::min(mw, iw - mask.bounds.origin.x);
      for (int y = 0; y < mask.bounds.size.height; ++y)
        for (int x = x_from; x < x_to; ++x) {
          const std::uint8_t cover = mask.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(mw) + static_cast<std::size_t>(x)];
          if (cover == 0) continue;
          std::uint8_t* q = &layer.into->rgba[(static_cast<std::size_t>(mask.bounds.origin.y + y) * static_cast<std::size_t>(iw) +
                                          static_cast<std::size_t>(mask.bounds.origin.x + x)) * 4];
          const float sa = rgba.a * static_cast<float>(cover) / 255, da = static_cast<float>(q[3]) / 255;
          const float oa = sa + da * (1 - sa);
          if (oa <= 0) continue;
          const float keep = da * (1 - sa) / 255, inv = 1 / oa;
          auto mix = [&](float src, std::uint8_t dst) {
            return static_cast<std::uint8_t>(std::clamp((src * sa + static_cast<float>(dst) * keep) * inv, 0.f, 1.f) * 255 + 0.5f);
          };
          q[0] = mix(rgba.r, q[0]), q[1] = mix(rgba.g, q[1]), q[2] = mix(rgba.b, q[2]);
          q[3] = static_cast<std::uint8_t>(std::clamp(oa, 0.f, 1.f) * 255 + 0.5f);
        }
    }
  }

  // Handed over premultiplied, as the renderer draws it: converted here, off the main thread,
  // rather than at the frame that first shows it.
  for (gui::RenderImage* made : {image.get(), nodes.get()}) {
    if (!made) continue;
    for (std::size_t i = 0; i + 3 < made->rgba.size(); i += 4) {
      std::uint8_t* q = &made->rgba[i];
      const unsigned a = q[3];
      if (a == 255) continue;
      for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>((q[c] * a + 127) / 255);
    }
    made->premultiplied = true;
  }

  auto out = std::make_shared<FarImage>();
  out->picture = std::move(picture);
  out->scale = scale;
  out->device_scale = device_scale;
  out->colours = colours;
  out->area = area;
  out->image = std::move(image);
  out->nodes = std::move(nodes);
  return out;
}

}  // namespace graph

namespace {

// The world the canvas shows in `view`.
graph::WorldRect shown_in(const graph_camera::View& view, const graph::CameraCells& cam) {
  const Vec far_corner{2 * cam.canvas_centre.x - cam.canvas_origin.x, 2 * cam.canvas_centre.y - cam.canvas_origin.y};
  return {to_world(view, cam.canvas_origin), to_world(view, far_corner)};
}

graph::WorldRect grown(const graph::WorldRect& r, float dx, float dy) { return {{r.lo.x - dx, r.lo.y - dy}, {r.hi.x + dx, r.hi.y + dy}}; }

// The part of the graph that a view showing `shown` draws from its far image.
graph::WorldRect drawn_part(const graph::Picture& pic, const graph::WorldRect& shown) {
  return graph::nodes_box(pic, pic.cells.max_radius).intersect(shown);
}

}  // namespace

void GraphPage::keep_far_image(float device_scale, gui::Context<GraphPage>& cx) {
  keep_far_image(false, device_scale, cx);
  // The dimmed look a hover draws its lit links and nodes between, asked for at the first hover.
  if (hovered_) keep_far_image(true, device_scale, cx);
}

void GraphPage::keep_far_image(bool hover, float device_scale, gui::Context<GraphPage>& cx) {
  if (!picture_ || !camera_->fit) return;
  const float scale = graph_camera::scale_of(zoom_, camera_->fit->base_scale);
  if (!graph::far_enough(*picture_, scale)) return;
  const auto colours = hover ? graph::hover_colours(theme::palette()) : graph::far_colours(theme::palette());
  std::shared_ptr<const graph::FarImage>& far = hover ? far_hover_ : far_;
  graph::FarImage& making = hover ? far_hover_making_ : far_making_;
  const auto shown = shown_in(graph_camera::view_of(*camera_->fit, camera_->canvas_centre, pan_, zoom_), *camera_);
  // A pan keeps the image until less than a quarter of the view is left beyond the view's edge.
  const auto needed = drawn_part(*picture_, grown(shown, (shown.hi.x - shown.lo.x) / 4, (shown.hi.y - shown.lo.y) / 4));
  auto same = [&](const graph::FarImage& f) {
    return f.picture == picture_ && f.scale == scale && f.device_scale == device_scale && f.colours == colours && f.area.contains(needed);
  };
  // One image at a time: when it is done the next frame asks for the view of that moment.
  if ((far && same(*far)) || making.picture == picture_) return;
  making = {picture_, scale, device_scale, colours, graph::far_area(*picture_, scale, device_scale, shown), nullptr, nullptr};
  (hover ? far_hover_task_ : far_task_) = cx.spawn([key = making, hover](gui::WeakEntity<GraphPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    auto work = acx.background_spawn(
        [key, hover] { return graph::make_far_image(key.picture, key.scale, key.device_scale, key.colours, key.area, hover); });
    std::shared_ptr<const graph::FarImage> made = co_await work;
    // One too big to make is remembered without its image, so that it is not asked for again.
    if (!made) made = std::make_shared<const graph::FarImage>(key);
    self.update(acx, [&made, hover](GraphPage& me, gui::Context<GraphPage>& c) {
      (hover ? me.far_hover_making_ : me.far_making_) = {};
      (hover ? me.far_hover_ : me.far_) = std::move(made);
      c.notify();
    });
  });
}

namespace {

struct PaintInput {
  std::shared_ptr<const graph::Picture> picture;
  std::shared_ptr<graph::CameraCells> camera;
  Vec pan;
  float zoom = 1;
  std::optional<std::size_t> hovered;
  std::shared_ptr<const graph::FarImage> far, far_hover;
  gui::WeakEntity<GraphPage> page;
};

std::vector<std::vector<gui::Point<gui::Pixels>>> one_contour(graph::JoinedOutline& outline) {
  std::vector<std::vector<gui::Point<gui::Pixels>>> out;
  out.push_back(outline.take());
  return out;
}

void paint_graph(const PaintInput& in, gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& cx) {
  const auto& p = theme::palette();
  auto& cam = *in.camera;
  const float ox = b.origin.x.value, oy = b.origin.y.value, bw = b.size.width.value, bh = b.size.height.value;
  cam.canvas_origin = {ox, oy};
  cam.canvas_centre = {ox + bw / 2, oy + bh / 2};
  if (!in.picture || in.picture->nodes.empty()) {
    cam.view.reset();
    return;
  }
  const auto& pic = *in.picture;
  const auto& st = pic.layout.states;
  if (!cam.fit) {
    std::vector<Vec> pos;
    pos.reserve(st.size());
    for (const auto& s : st) pos.push_back({s.x, s.y});
    cam.fit = graph_camera::fit(pos, pic.radii, bw, bh);
    if (!cam.fit) return;
    // The far view's image needs the fit: ask for it now rather than at the next render.
    if (graph::far_enough(pic, graph_camera::scale_of(in.zoom, cam.fit->base_scale)))
      w.on_next_frame([page = in.page](gui::Window& win, gui::App& a) {
        page.update(a, [&win](GraphPage& me, gui::Context<GraphPage>& c) { me.keep_far_image(win.scale_factor(), c); });
      });
  }
  const graph_camera::View view = graph_camera::view_of(*cam.fit, cam.canvas_centre, in.pan, in.zoom);
  cam.view = view;

  const float x_lo = ox - 2, x_hi = ox + bw + 2, y_lo = oy - 2, y_hi = oy + bh + 2;
  auto off = [&](Vec a, Vec c) {
    return (a.x < x_lo && c.x < x_lo) || (a.x > x_hi && c.x > x_hi) || (a.y < y_lo && c.y < y_lo) || (a.y > y_hi && c.y > y_hi);
  };

  // Far out: the links and nodes are an image of this picture (scaled while the one of a new zoom
  // is made), only the labels drawn over it. A hover draws from the dimmed links' image, its lit
  // links, the dimmed nodes' image and its own nodes, which is how the shapes below lay a hover.
  const float ds = w.scale_factor();
  const auto looks = graph::far_colours(p);
  const bool hovering = in.hovered && *in.hovered < st.size();
  const auto part = drawn_part(pic, shown_in(view, cam));
  // A pan or zoom out past what the image covers draws the shapes until the next one is made.
  auto usable = [&](const graph::FarImage* f, const std::array<gui::Hsla, 3 + graph::kColourKeys>& colours) {
    return f && f->image && f->picture == in.picture && f->device_scale == ds && graph::far_enough(pic, view.scale) && view.scale <= 1.2f &&
           f->colours == colours && view.scale <= 2 * f->scale && view.scale >= f->scale / 2 &&
           grown(f->area, 1 / view.scale, 1 / view.scale).contains(part);
  };
  const graph::FarImage* far = hovering ? (usable(in.far_hover.get(), graph::hover_colours(p)) ? in.far_hover.get() : nullptr)
                                        : (usable(in.far.get(), looks) ? in.far.get() : nullptr);
  // The image lands on whole device pixels at its own scale; the shapes drawn with it move as far.
  Vec snap;
  gui::Bounds<gui::Pixels> far_box;
  if (far) {
    const float grow = view.scale / far->scale;
    const Vec at = view.to_screen(far->area.lo);
    const float left = grow == 1 ? std::round(at.x * ds) / ds : at.x, top = grow == 1 ? std::round(at.y * ds) / ds : at.y;
    snap = {left - at.x, top - at.y};
    const auto& size = far->image->size;
    far_box = {{px(left), px(top)}, {px(static_cast<float>(size.width) / ds * grow), px(static_cast<float>(size.height) / ds * grow)}};
  }
  auto paint_far = [&](const std::shared_ptr<const gui::RenderImage>& image) {
    if (!image) return;
    w.push_content_mask(b);
    w.paint_image(far_box, {}, image, false);
    w.pop_content_mask();
  };
  auto screen = [&](std::size_t i) {
    const Vec v = view.to_screen({st[i].x, st[i].y});
    return Vec{v.x + snap.x, v.y + snap.y};
  };
  if (far) paint_far(far->image);

  // What a hover lights: the node (2) and its neighbours (1).
  std::vector<std::uint32_t> neighbours;
  if (hovering) {
    for (std::size_t n : pic.neighbours[*in.hovered]) neighbours.push_back(static_cast<std::uint32_t>(n));
    std::sort(neighbours.begin(), neighbours.end());
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
  }
  auto near = [&](std::size_t i) -> int {
    if (!hovering) return 0;
    return i == *in.hovered ? 2 : std::binary_search(neighbours.begin(), neighbours.end(), static_cast<std::uint32_t>(i)) ? 1 : 0;
  };

  // Edges, one path per look so that thousands of them are a handful of primitives. A hover dims
  // every link and lights its own over them.
  std::array<graph::JoinedOutline, 5> groups;  // link, contains, faint, dimmed, lit
  auto shows_link = [&](Vec ss, Vec ts) {
    // Under half a pixel long it is lost under its nodes.
    return !off(ss, ts) && (ss.x - ts.x) * (ss.x - ts.x) + (ss.y - ts.y) * (ss.y - ts.y) >= 0.25f;
  };
  if (far && hovering) {
    for (std::size_t n : pic.neighbours[*in.hovered])
      if (const Vec ss = screen(*in.hovered), ts = screen(n); shows_link(ss, ts)) groups[4].add_bar(ss, ts, 1.5f);
  } else if (!far) {
    for (std::uint32_t e : links_near(pic, view, {x_lo, y_lo}, {x_hi, y_hi})) {
      const auto [s, t] = pic.layout.links[e];
      const Vec ss = screen(s), ts = screen(t);
      if (!shows_link(ss, ts)) continue;
      if (!hovering) {
        groups[link_look(pic.edge_kinds[e])].add_bar(ss, ts, 1.f);
        continue;
      }
      groups[3].add_bar(ss, ts, 1.f);
      if (s == *in.hovered || t == *in.hovered) groups[4].add_bar(ss, ts, 1.5f);
    }
  }
  const std::array<gui::Hsla, 5> edge_colour{looks[0], looks[1], looks[2], ui::with_alpha(p.line, 0.5f), p.accent_bright};
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (!groups[g].empty()) w.paint_path(one_contour(groups[g]), edge_colour[g], true);
  if (far && hovering) paint_far(far->nodes);

  // Nodes, then their labels above them. A node a few pixels wide is a polygon in one outline
  // per colour: at that size it looks the same, and a fitted view of thousands costs a handful
  // of primitives. Hovered, every small node is dimmed first and the lit ones laid over that.
  OutlinesByColour small;
  if (hovering && !far) small.of(p.line);
  struct Label {
    std::uint32_t node;
    Vec centre;
    float r;
  };
  std::vector<Label> labels;
  auto shows = [&](Vec c, float r) { return !(c.x + r < ox || c.x - r > ox + bw || c.y + r < oy || c.y - r > oy + bh + 20); };
  auto colour_of = [&](std::size_t i) {
    const gui::Hsla own = looks[3 + pic.colour_keys[i]];
    return near(i) == 2 ? p.accent_bright : near(i) == 1 || !hovering ? own : p.line;
  };
  if (far) {
    // From the image (where no node is large enough to label them all): the labels of groups and
    // spaces and, hovered, the lit nodes with their labels; no other node is looked at.
    std::vector<std::uint32_t> some = pic.always_labelled;
    if (hovering) {
      some.insert(some.end(), neighbours.begin(), neighbours.end());
      some.push_back(static_cast<std::uint32_t>(*in.hovered));
      std::sort(some.begin(), some.end());
      some.erase(std::unique(some.begin(), some.end()), some.end());
    }
    for (std::uint32_t i : some) {
      const Vec c = screen(i);
      const float r = pic.radii[i] * view.scale;
      if (!shows(c, r)) continue;
      if (near(i)) small.of(colour_of(i)).add_shape(c, r, small_shape(pic.nodes[i].kind, r));
      if (!pic.nodes[i].label.empty()) labels.push_back({i, c, r});
    }
  }
  for (std::uint32_t i : far ? std::vector<std::uint32_t>{} : nodes_near(pic, view, {ox, oy}, {ox + bw, oy + bh + 20}, 0)) {
    const Vec c = screen(i);
    const float r = pic.radii[i] * view.scale;
    if (!shows(c, r)) continue;
    const auto& node = pic.nodes[i];
    const gui::Hsla colour = colour_of(i);
    if (r <= kSmallNode) {
      if (hovering) small.of(p.line).add_shape(c, r, small_shape(node.kind, r));
      if (!hovering || near(i)) small.of(colour).add_shape(c, r, small_shape(node.kind, r));
    } else if (node.kind == Kind::Folder) {
      const gui::Bounds<gui::Pixels> box{{px(c.x - r), px(c.y - r)}, {px(2 * r), px(2 * r)}};
      w.paint_quad(box, gui::Corners<gui::Pixels>::all(px(0.45f * r)), colour, {}, gui::transparent());
      const float h = 0.55f * r;
      w.paint_quad({{px(c.x - h), px(c.y - h)}, {px(2 * h), px(2 * h)}}, gui::Corners<gui::Pixels>::all(px(0.45f * h)), p.panel, {},
                   gui::transparent());
    } else {
      const gui::Bounds<gui::Pixels> box{{px(c.x - r), px(c.y - r)}, {px(2 * r), px(2 * r)}};
      w.paint_quad(box, gui::Corners<gui::Pixels>::all(px(r)), colour, {}, gui::transparent());
    }
    const bool always = node.kind == Kind::Group || node.kind == Kind::Space;
    if ((near(i) || view.scale > 1.2f || always) && !node.label.empty()) labels.push_back({i, c, r});
  }
  for (auto& [colour, outline] : small.all()) w.paint_path(one_contour(outline), colour, true);

  gui::TextSystem& ts = cx.text_system();
  const gui::FontId font = ts.resolve_font(gui::Font{"Inter", gui::FontWeight::Medium, gui::FontStyle::Normal});
  for (const Label& l : labels) {
    const auto& node = pic.nodes[l.node];
    gui::FontRun run{node.label.size(), font};
    auto line = ts.shape_line(gui::SharedString(node.label), px(11), std::span(&run, 1));
    if (!line) continue;
    const bool dimmed = hovering && !near(l.node);
    const bool always = node.kind == Kind::Group || node.kind == Kind::Space;
    const gui::Hsla text = dimmed ? p.line : always ? p.fg : p.fg_muted;
    w.paint_line({px(l.centre.x - line->width.value / 2), px(l.centre.y + l.r + 3 + 1.5f)}, *line, text);
  }
}

}  // namespace

gui::AnyElement GraphPage::legend(gui::Context<GraphPage>& cx) const {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  auto panel = gui::div()
                   .absolute()
                   .top(gui::rems(0.75f))
                   .left(gui::rems(0.75f))
                   .w(px(156))
                   .p(gui::rems(0.25f))
                   .flex()
                   .flex_col()
                   .rounded(px(8))
                   .border_1()
                   .border_color(p.panel_line)
                   .bg(p.panel)
                   .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); });
  for (std::size_t ki = 0; ki < graph::kHideable.size(); ++ki) {
    const Kind k = graph::kHideable[ki];
    const std::size_t count = kind_counts_[ki];
    if (count == 0) continue;
    const bool hidden = std::find(hidden_.begin(), hidden_.end(), k) != hidden_.end();
    const std::string label(graph::legend_label(k));
    auto dot = gui::div().size(px(8)).flex_none().rounded(px(9999));
    if (hidden) dot.border_1().border_color(p.fg_faint);
    else dot.bg(graph::kind_colour(k, p));
    panel.child(gui::div()
                    .id(gui::SharedString("legend-" + label))
                    .h(px(24))
                    .px_(gui::rems(0.5f))
                    .flex()
                    .items_center()
                    .gap(gui::rems(0.5f))
                    .rounded(px(6))
                    .cursor_pointer()
                    .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
                    .text_size(px(12 * z))
                    .text_color(hidden ? p.fg_faint : p.fg_muted)
                    .child(std::move(dot))
                    .child(gui::div().flex_1().child(gui::SharedString(label)))
                    .child(gui::div().text_color(p.fg_faint).child(gui::SharedString(std::to_string(count))))
                    .on_click(gui::listener(cx.weak_entity(), [k](GraphPage& me, const gui::ClickEvent&, gui::Window&,
                                                                  gui::Context<GraphPage>& c) { me.toggle_kind(k, c); })));
  }
  return panel;
}

gui::AnyElement GraphPage::render(gui::Window& window, gui::Context<GraphPage>& cx) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  gui::AnyElement counts;
  if (graph_)
    counts = gui::div().pr(gui::rems(0.25f)).text_size(px(12 * z)).text_color(p.fg_subtle).child(counts_line_);
  auto header = ui::page_header(cx.app(), {ui::Crumb::to_page("Graph", state::SavedPage(state::saved::Graph{}))}, {}, std::move(counts));

  keep_far_image(window.scale_factor(), cx);
  PaintInput in{picture_, camera_, pan_, zoom_, hovered_, far_, far_hover_, cx.weak_entity()};
  auto area = gui::div()
                  .id("graph")
                  .flex_1()
                  .flex_basis(px(0))
                  .min_h(px(0))
                  .relative_()
                  .overflow_hidden()
                  .cursor(pressed_ && moved_ ? gui::CursorStyle::ClosedHand
                          : !hovered_        ? gui::CursorStyle::OpenHand
                                             : gui::CursorStyle::PointingHand)
                  .on_mouse_down(gui::MouseButton::Left,
                                 gui::listener(cx.weak_entity(), [](GraphPage& me, const gui::MouseDownEvent& e, gui::Window&, gui::Context<GraphPage>& c) {
                                   me.on_down({e.position.x.value, e.position.y.value}, c);
                                 }))
                  .on_mouse_move(gui::listener(cx.weak_entity(), [](GraphPage& me, const gui::MouseMoveEvent& e, gui::Window&, gui::Context<GraphPage>& c) {
                    me.on_move({e.position.x.value, e.position.y.value}, e.pressed_button == gui::MouseButton::Left, c);
                  }))
                  .on_mouse_up(gui::MouseButton::Left,
                               gui::listener(cx.weak_entity(), [](GraphPage& me, const gui::MouseUpEvent& e, gui::Window&, gui::Context<GraphPage>& c) {
                                 me.on_up({e.position.x.value, e.position.y.value}, c);
                               }))
                  .on_mouse_up_out(gui::MouseButton::Left,
                                   gui::listener(cx.weak_entity(), [](GraphPage& me, const gui::MouseUpEvent&, gui::Window&, gui::Context<GraphPage>&) {
                                     me.pressed_ = false;
                                     me.moved_ = false;
                                   }))
                  .on_scroll_wheel(gui::listener(cx.weak_entity(), [](GraphPage& me, const gui::ScrollWheelEvent& e, gui::Window&, gui::Context<GraphPage>& c) {
                    me.on_wheel(e, c);
                  }))
                  .child(gui::canvas(nullptr, [in](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& a) { paint_graph(in, b, w, a); })
                             .absolute()
                             .inset(px(0)));
  if (graph_) {
    area.child(legend(cx));
    const bool has_document = has_document_;
    auto new_document = [](GraphPage&, const gui::ClickEvent&, gui::Window&, gui::Context<GraphPage>& c) {
      c.emit(app::PageRequest(app::page_request::NewDocument{}));
    };
    if (graph_->nodes.empty()) {
      std::vector<gui::AnyElement> actions;
      actions.push_back(ui::button("graph-empty-new-document", "plus", "New document", ui::ButtonStyle::Accent)
                            .on_click(gui::listener(cx.weak_entity(), new_document)));
      static constexpr std::string_view kLines[] = {
          "Documents, their folders and the groups, spaces and issues they link show up here, connected."};
      area.child(gui::div().absolute().inset(px(0)).child(ui::empty_state("graph", "No documents yet", std::span(kLines), std::move(actions))));
    } else if (!has_document) {
      area.child(gui::div().absolute().bottom(gui::rems(1)).left(px(0)).right(px(0)).flex().justify_center().child(
          gui::div()
              .id("graph-empty-card")
              .flex()
              .items_center()
              .gap(gui::rems(0.75f))
              .rounded(px(8))
              .border_1()
              .border_color(p.panel_line)
              .bg(p.panel)
              .pt(px(6))
              .pr(px(6))
              .pb(px(6))
              .pl(gui::rems(0.75f))
              .shadow(ui::large_shadow())
              .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
              .child(gui::div().text_size(px(12 * z)).text_color(p.fg_subtle).child("No documents yet."))
              .child(gui::div()
                         .id("graph-new-document")
                         .h(px(28))
                         .px_(gui::rems(0.75f))
                         .flex()
                         .items_center()
                         .rounded(px(8))
                         .bg(p.accent)
                         .text_color(p.on_accent)
                         .text_size(px(12 * z))
                         .font_weight(gui::FontWeight::Medium)
                         .cursor_pointer()
                         .child("New document")
                         .on_click(gui::listener(cx.weak_entity(), new_document)))));
    }
  }
  return gui::div().size_full().flex().flex_col().bg(p.app).child(std::move(header)).child(std::move(area));
}
