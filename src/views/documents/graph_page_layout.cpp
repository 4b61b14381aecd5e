/*
 * Turns workspace graphs into a picture that can be drawn and queried by place. load merges the
 * graphs, lay_out keeps the visible nodes and links, has them positioned and fills the per-node
 * arrays, and index_cells then sorts both into a grid. nodes_near and links_in read that grid to
 * list what a rectangle may hold, so the grid must be rebuilt whenever positions, radii or links
 * change. Nodes and links are named by their index in the layout throughout. JoinedOutline stands
 * apart and collects closed shapes as point lists.
 */
#include "views/documents/graph_page.h"

// The graph page's picture: the kinds and colour keys of its nodes, the layout, the cells that index
// it and the queries of what lies where. Drawing it is graph_page_draw.cpp.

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

// kind_of_name compares against these strings, so a changed name also changes what it recognises.
// Other has no name of its own and reads "unknown".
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

// Only the kinds in kHideable are tried, so the name of a kind outside that list gives nullopt
// just as an unknown word does.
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

// The radius of a node without links; node_radius adds the share that grows with the degree.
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

// The order matters: colour_key stores a position in this array and key_colour's switch names its
// colour by the same position. A status added or moved here needs the same change there.
constexpr std::array<std::string_view, 6> kStatuses{"backlog", "todo", "in_progress", "in_review", "done", "canceled"};
constexpr std::array<Kind, 6> kKinds{Kind::Document, Kind::Folder, Kind::Group, Kind::Space, Kind::Issue, Kind::Other};

}  // namespace

// Keys 0 to 5 are positions in kKinds and 6 to 11 are positions in kStatuses plus 6. An issue
// "in_review" has status position 3 and gets key 9; an issue with no status, or one not listed,
// falls back to its kind's key, 4. Keys hold no colour, so a picture keeps them when the palette
// changes.
std::uint8_t colour_key(const api::WorkspaceGraphNode& node) {
  if (node.kind == Kind::Issue && node.status)
    for (std::size_t k = 0; k < kStatuses.size(); ++k)
      if (*node.status == kStatuses[k]) return static_cast<std::uint8_t>(kKinds.size() + k);
  return static_cast<std::uint8_t>(std::find(kKinds.begin(), kKinds.end(), node.kind) - kKinds.begin());
}

// The reverse of colour_key: key 9 is past the six kinds, 9 - 6 = 3, hence the in_review colour.
// The last status and every higher key share the default branch.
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


// The square root keeps well-linked nodes from swamping the picture: a document of degree 4 gets 2
// * 1.6 + 2.8 = 6, one of degree 100 gets 18.8.
float node_radius(const api::WorkspaceGraphNode& node) {
  return std::sqrt(static_cast<float>(node.degree)) * 1.6f + base_size(node.kind);
}

// Only document nodes are counted, but edges of every kind: one document and two edges give "1
// document · 2 links".
std::string counts_line(const api::WorkspaceGraph& graph) {
  std::size_t documents = 0;
  for (const auto& n : graph.nodes)
    if (n.kind == Kind::Document) ++documents;
  const std::size_t links = graph.edges.size();
  return std::to_string(documents) + (documents == 1 ? " document · " : " documents · ") + std::to_string(links) +
         (links == 1 ? " link" : " links");
}

// Fetches the workspaces one after another and joins what arrives. A failed one is skipped as long
// as another succeeds; only when all fail does the caller get an error, the last one.
api::Result<api::WorkspaceGraph> load(const api::ApiClient& client, const std::optional<std::string>& workspace,
                                         const std::optional<std::vector<std::string>>& workspaces) {
  std::vector<std::string> ids;
  // The list wins over the single workspace even when it is empty. With no ids at all the result
  // is an empty graph, not a failure.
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

// Node i of the picture has its radius, colour key and neighbours at index i of their arrays,
// because each is filled in the order of pic.nodes.
Picture lay_out(const api::WorkspaceGraph& graph, const std::vector<Kind>& hidden, const graph_layout::GraphLayout* previous) {
  Picture pic;
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::string> ids;
  for (const auto& n : graph.nodes) {
    // Nodes of kind Other are left out whether hidden or not.
    if (n.kind == Kind::Other || std::find(hidden.begin(), hidden.end(), n.kind) != hidden.end()) continue;
    index.emplace(n.id, pic.nodes.size());
    ids.push_back(n.id);
    pic.nodes.push_back(n);
  }
  std::vector<std::pair<std::string, std::string>> links;
  for (const auto& e : graph.edges) {
    // An edge needs both ends visible; hiding a kind therefore removes its links too. The edge's
    // kind is stored in the same step as the link, so both lists grow in the same order.
    if (!index.contains(e.source) || !index.contains(e.target)) continue;
    links.emplace_back(e.source, e.target);
    pic.edge_kinds.push_back(e.kind);
  }
  pic.layout = graph_layout::make(std::move(ids), links, previous);
  graph_layout::simulate(pic.layout);
  pic.radii.reserve(pic.nodes.size());
  pic.colour_keys.reserve(pic.nodes.size());
  for (const auto& n : pic.nodes) {
    // radii has not yet received this node, so its size is the node's own index. Pushing the
    // radius first would shift every label by one.
    if ((n.kind == Kind::Group || n.kind == Kind::Space) && !n.label.empty())
      pic.always_labelled.push_back(static_cast<std::uint32_t>(pic.radii.size()));
    pic.radii.push_back(node_radius(n));
    pic.colour_keys.push_back(colour_key(n));
  }
  pic.neighbours.resize(pic.nodes.size());
  for (const auto& [s, t] : pic.layout.links) {
    // A link from a node to itself makes it no neighbour of its own.
    if (s == t) continue;
    pic.neighbours[s].push_back(t);
    pic.neighbours[t].push_back(s);
  }
  // Comes last, since it reads the final positions, the links and the radii.
  index_cells(pic);
  return pic;
}

namespace {

// The column (or row) of the cell holding `v`.
std::size_t cell_coord(float v, float origin, float size, std::size_t n) { return std::min(static_cast<std::size_t>((v - origin) / size), n - 1); }

}  // namespace

// Builds three lists over the layout: nodes by cell, short links by the cell of their source, and
// long links by the coarse cells they cross. Each list is one flat array plus a start offset per
// cell.
void index_cells(Picture& pic) {
  auto& c = pic.cells;
  c = {};
  const auto& st = pic.layout.states;
  // The reset cells stay with zero columns, which the queries take to mean that there is no grid.
  if (st.empty()) return;
  float x0 = st[0].x, x1 = st[0].x, y0 = st[0].y, y1 = st[0].y;
  for (const auto& s : st) x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
  for (float r : pic.radii) c.max_radius = std::max(c.max_radius, r);
  // About four nodes a cell, and no more than 512 cells a side.
  const float area = std::max((x1 - x0) * (y1 - y0), 1.f);
  // For 100 nodes spread over 1000 x 1000 units this is sqrt(1000000 * 4 / 100) = 200 units a
  // cell. The floor of 1 avoids a division by zero when all nodes share one point.
  c.size = std::max({std::sqrt(area * 4 / static_cast<float>(st.size())), (x1 - x0) / 512, (y1 - y0) / 512, 1.f});
  c.x0 = x0;
  c.y0 = y0;
  // The extra column takes the nodes on the far edge: 1000 / 200 = 5 gives columns 0 to 5, and x =
  // 1000 falls in column 5.
  c.cols = static_cast<std::size_t>((x1 - x0) / c.size) + 1;
  c.rows = static_cast<std::size_t>((y1 - y0) / c.size) + 1;
  auto cell_of = [&](std::size_t i) { return std::pair{cell_coord(st[i].x, x0, c.size, c.cols), cell_coord(st[i].y, y0, c.size, c.rows)}; };
  // Counting sort into cells, keeping the layout order within each.
  auto fill = [&](std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& items, const std::vector<std::pair<std::size_t, std::uint32_t>>& keyed,
                  std::size_t cells) {
    // Counts are stored one place up, so that after the running sum cell k's items are at
    // [start[k], start[k + 1]). Cells 0, 2, 2 of three give counts 0, 1, 0, 2 and starts 0, 1, 1,
    // 3: cell 2 owns places 1 and 2. The extra last entry lets the final cell be read the same
    // way.
    start.assign(cells + 1, 0);
    for (const auto& [cell, _] : keyed) ++start[cell + 1];
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    items.resize(keyed.size());
    // A working copy of the starts moves on as items are placed; start itself must stay as it is
    // for the queries.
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
    // Short means that the end cells are the same or adjacent, diagonals included: (3,4) to (4,5)
    // is short, (3,4) to (5,4) is long. The larger value is taken first because the coordinates
    // are unsigned.
    const bool touching = (sx > tx ? sx - tx : tx - sx) <= 1 && (sy > ty ? sy - ty : ty - sy) <= 1;
    // Listed once, under the source only. links_in makes up for it by looking one cell beyond its
    // area.
    if (touching) keyed.emplace_back(sy * c.cols + sx, static_cast<std::uint32_t>(e));
    else long_ones.push_back(static_cast<std::uint32_t>(e));
  }
  fill(c.link_start, c.links, keyed, c.cols * c.rows);
  // Each long link in the coarse cells its line crosses: row by row, the columns between where
  // it enters and leaves the row.
  keyed.clear();
  // Rounded up, so a partly filled coarse cell at the edge still counts.
  c.coarse_cols = (c.cols + Picture::Cells::kCoarse - 1) / Picture::Cells::kCoarse;
  c.coarse_rows = (c.rows + Picture::Cells::kCoarse - 1) / Picture::Cells::kCoarse;
  const float coarse = c.size * static_cast<float>(Picture::Cells::kCoarse);
  auto coarse_at = [](float v, std::size_t n) { return v <= 0 ? std::size_t{0} : std::min(static_cast<std::size_t>(v), n - 1); };
  for (std::uint32_t e : long_ones) {
    const auto [s, t] = pic.layout.links[e];
    float ax = (st[s].x - x0) / coarse, ay = (st[s].y - y0) / coarse, bx = (st[t].x - x0) / coarse, by = (st[t].y - y0) / coarse;
    // The walk goes from the smaller y to the larger; the direction of the link does not matter
    // here.
    if (ay > by) std::swap(ax, bx), std::swap(ay, by);
    const std::size_t row_a = coarse_at(ay, c.coarse_rows), row_b = coarse_at(by, c.coarse_rows);
    for (std::size_t row = row_a; row <= row_b; ++row) {
      // In coarse units, a line from (0.5, 0.5) to (2.5, 2.5) covers x 0.5 to 1 in row 0, 1 to 2
      // in row 1 and 2 to 2.5 in row 2, so it is listed in columns 0-1, 1-2 and 2.
      const float top = std::max(ay, static_cast<float>(row)), bottom = std::min(by, static_cast<float>(row + 1));
      auto x_at = [&](float y) { return by > ay ? ax + (bx - ax) * (y - ay) / (by - ay) : ax; };
      float xa = row == row_a ? ax : x_at(top), xb = row == row_b ? bx : x_at(bottom);
      // A level line has one row and no slope to interpolate, so its whole width is taken.
      if (by == ay) xa = ax, xb = bx;
      if (xa > xb) std::swap(xa, xb);
      // Both end columns are included. A link may thus be listed in several cells, but at most
      // once in each.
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
// The end columns and rows are exclusive: a rectangle over columns 3 to 4 with a ring of 1 gives
// x0 = 2 and x1 = 6, cut at the grid's edge. An inverted rectangle gives an empty span.
CellSpan cells_over(const Picture::Cells& c, float wx0, float wy0, float wx1, float wy1, std::size_t ring) {
  if (c.cols == 0 || wx1 < wx0 || wy1 < wy0) return {};
  auto clamp_to = [](float v, std::size_t n) {
    return v <= 0 ? std::size_t{0} : std::min(static_cast<std::size_t>(v), n - 1);
  };
  CellSpan s;
  const std::size_t ax = clamp_to((wx0 - c.x0) / c.size, c.cols), bx = clamp_to((wx1 - c.x0) / c.size, c.cols);
  const std::size_t ay = clamp_to((wy0 - c.y0) / c.size, c.rows), by = clamp_to((wy1 - c.y0) / c.size, c.rows);
  // Clamping has pulled a rectangle far outside onto the border cells; without this test it would
  // report the nodes and links there.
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

// Repeats the first point to close the ring and records where the shape starts, which take and
// take_shapes rely on.
void JoinedOutline::close_shape(std::size_t first) {
  points_.push_back(points_[first]);
  firsts_.push_back(first);
}

// The bar is the line widened by half its width on each side: (0,0) to (10,0) with width 2 has the
// corners (0,1), (10,1), (10,-1) and (0,-1). A line of almost no length has no direction and adds
// nothing.
void JoinedOutline::add_bar(graph_camera::Vec a, graph_camera::Vec b, float width) {
  const float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
  if (len < 1e-6f) return;
  const float h = width / 2, nx = -dy / len * h, ny = dx / len * h;
  const std::size_t first = points_.size();
  points_.insert(points_.end(), {{px(a.x + nx), px(a.y + ny)}, {px(b.x + nx), px(b.y + ny)}, {px(b.x - nx), px(b.y - ny)},
                                 {px(a.x - nx), px(a.y - ny)}});
  close_shape(first);
}

// Scales the unit points by r and moves them to c. The span must hold at least one point, since
// close_shape reads the first one added.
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

// The alternative to take: each shape becomes its own closed list, cut from one recorded start to
// the next. The builder is empty afterwards.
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

using graph_camera::Vec;

namespace graph {

// With the screen origin at (400, 300), a scale of 2 and the world centre at (10, 10), the screen
// point (500, 300) maps to (60, 10). The scale must not be zero.
Vec to_world(const graph_camera::View& view, Vec screen) {
  return {(screen.x - view.screen_origin.x) / view.scale + view.world_centre.x, (screen.y - view.screen_origin.y) / view.scale + view.world_centre.y};
}

}  // namespace graph

namespace {

// The items the cells of `span` list, and `extra` (in order), in layout order unless `any_order`;
// every one of `all` without cells.
std::vector<std::uint32_t> gather(const graph::Picture::Cells& c, const graph::CellSpan& span, const std::vector<std::uint32_t>& start,
                                  const std::vector<std::uint32_t>& items, const std::vector<std::uint32_t>& extra, std::size_t all,
                                  bool any_order = false) {
  std::vector<std::uint32_t> out;
  // Every cell (a fitted view): each item is in one of them or in `extra`.
  if (c.cols == 0 || (span.x0 == 0 && span.y0 == 0 && span.x1 == c.cols && span.y1 == c.rows)) {
    // The items are simply numbered, which also covers those in `extra` and needs no sorting.
    out.resize(all);
    for (std::size_t i = 0; i < all; ++i) out[i] = static_cast<std::uint32_t>(i);
    return out;
  }
  for (std::size_t y = span.y0; y < span.y1; ++y)
    for (std::size_t x = span.x0; x < span.x1; ++x) {
      const std::size_t cell = y * c.cols + x;
      // The slice between two neighbouring starts holds the items of this cell; for an empty cell
      // both are equal.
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

}  // namespace

namespace graph {

// The nodes whose centre may lie in the screen rectangle [a, b] widened by the largest radius
// and `widen` pixels.
std::vector<std::uint32_t> nodes_near(const graph::Picture& pic, const graph_camera::View& view, Vec a, Vec b, float widen) {
  const auto& c = pic.cells;
  const Vec wa = to_world(view, a), wb = to_world(view, b);
  // The grid files nodes by centre, so the search grows by the largest radius to catch discs that
  // only reach into the rectangle. `widen` is in pixels and is divided by the scale to become
  // world units.
  const float r = c.max_radius + widen / view.scale;
  const auto span = graph::cells_over(c, wa.x - r, wa.y - r, wb.x + r, wb.y + r, 0);
  const auto& st = pic.layout.states;
  // Many of them (a view far out): a pass over every node in order beats sorting those found.
  std::size_t found = 0;
  // Counts without visiting the nodes: the cells of a row lie next to each other, so one
  // subtraction of starts covers the span's width.
  for (std::size_t y = span.y0; y < span.y1; ++y) found += c.node_start[y * c.cols + span.x1] - c.node_start[y * c.cols + span.x0];
  // With 8000 nodes the cells are gathered and sorted below 1000 finds; from there on the full
  // pass runs.
  if (c.cols == 0 || found * 8 < st.size()) return gather(c, span, c.node_start, c.nodes, {}, st.size());
  std::vector<std::uint32_t> out;
  out.reserve(found);
  for (std::size_t i = 0; i < st.size(); ++i) {
    // Must use the same rounding as index_cells, or this pass and the gathered lists would
    // disagree about a node on a cell border.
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

}  // namespace graph

std::vector<std::uint32_t> graph::links_in(const Picture& pic, const WorldRect& area) {
  const auto& c = pic.cells;
  // A link listed by its source's cell lies within one cell of it.
  const auto span = cells_over(c, area.lo.x, area.lo.y, area.hi.x, area.hi.y, 1);
  std::vector<std::uint32_t> out = gather(c, span, c.link_start, c.links, {}, pic.layout.links.size(), true);
  // A full count means that the whole grid was taken or that no long link exists; adding the long
  // ones would then repeat links.
  if (c.cols == 0 || out.size() == pic.layout.links.size()) return out;
  // The long ones of the coarse cells under the area, each once.
  const float coarse = c.size * static_cast<float>(Picture::Cells::kCoarse);
  auto at = [](float v, std::size_t n) { return v <= 0 ? std::size_t{0} : std::min(static_cast<std::size_t>(v), n - 1); };
  // As in cells_over, an area beyond the grid must be turned away before clamping moves it onto
  // the border.
  if (area.hi.x < c.x0 || area.hi.y < c.y0 || area.lo.x > c.x0 + coarse * static_cast<float>(c.coarse_cols) ||
      area.lo.y > c.y0 + coarse * static_cast<float>(c.coarse_rows))
    return out;
  const std::size_t x0 = at((area.lo.x - c.x0) / coarse, c.coarse_cols), x1 = at((area.hi.x - c.x0) / coarse, c.coarse_cols);
  const std::size_t y0 = at((area.lo.y - c.y0) / coarse, c.coarse_rows), y1 = at((area.hi.y - c.y0) / coarse, c.coarse_rows);
  const auto cut = static_cast<std::ptrdiff_t>(out.size());
  // Coarse cells x0 to x1 of a row are stored in sequence, so a single range per row copies them
  // all.
  for (std::size_t y = y0; y <= y1; ++y)
    out.insert(out.end(), c.long_links.begin() + c.long_start[y * c.coarse_cols + x0], c.long_links.begin() + c.long_start[y * c.coarse_cols + x1 + 1]);
  // A long link crossing several of these cells was copied once for each. Sorting only the part
  // after `cut` brings the copies together for unique; a single cell holds no duplicates.
  if (x0 != x1 || y0 != y1) {
    std::sort(out.begin() + cut, out.end());
    out.erase(std::unique(out.begin() + cut, out.end()), out.end());
  }
  return out;
}
