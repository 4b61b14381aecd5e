#pragma once
// The documents graph page: the documents of the shown workspaces with the folders they sit in and
// the groups, spaces and issues they link, as nodes and links that the user pans, zooms and clicks
// through. The graph reloads when documents change (or every minute); the layout runs on the
// background executor, so a graph of thousands of nodes never holds up a frame.
//
//   auto page = GraphPage::make(app, client, workspace, std::nullopt);   // emits app::PageRequest
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/failure.h"
#include "api/records/graph.h"
#include "gui/app.h"
#include "gui/element.h"
#include "state/documents/graph_camera.h"
#include "state/documents/graph_layout.h"
#include "theme/palette.h"
#include "views/app/events.h"

namespace api {
class ApiClient;
}
namespace gui {
struct RenderImage;
}

namespace graph {

using Kind = api::WorkspaceGraphNodeKind;
// The kinds the legend lists and the user may hide, in legend order.
inline constexpr std::array<Kind, 5> kHideable{Kind::Document, Kind::Folder, Kind::Group, Kind::Space, Kind::Issue};

// "document" ... "issue", "unknown": the names graph.json holds.
std::string_view kind_name(Kind kind);
std::optional<Kind> kind_of_name(std::string_view name);
// "Documents" ... "Issues", "Other".
std::string_view legend_label(Kind kind);
// A kind's own colour (an issue's without a status reads as in progress).
gui::Hsla kind_colour(Kind kind, const theme::ThemePalette& palette);
// A node's colour as a small key (its kind, or an issue's status), so a frame looks each colour
// up once rather than reading every node's status; `key_colour` gives the colour of a key.
inline constexpr std::size_t kColourKeys = 12;
std::uint8_t colour_key(const api::WorkspaceGraphNode& node);
gui::Hsla key_colour(std::uint8_t key, const theme::ThemePalette& palette);
// sqrt(degree) * 1.6 + the kind's base size, in world units.
float node_radius(const api::WorkspaceGraphNode& node);
// "{n} document{s} · {m} link{s}".
std::string counts_line(const api::WorkspaceGraph& graph);

// Every listed workspace (else the one, else none) in order; the answers joined. A workspace whose
// request fails is skipped; it fails only when there was one to load and every request failed.
api::Result<api::WorkspaceGraph> load(const api::ApiClient& client, const std::optional<std::string>& workspace,
                                         const std::optional<std::vector<std::string>>& workspaces);

// What the canvas paints: a settled layout with the records of its nodes, in layout order.
struct Picture {
  graph_layout::GraphLayout layout;
  std::vector<api::WorkspaceGraphNode> nodes;
  std::vector<api::WorkspaceGraphEdgeKind> edge_kinds;  // parallel to layout.links
  std::vector<float> radii;
  std::vector<std::uint8_t> colour_keys;  // `colour_key` of each node
  // The groups and spaces with a label, in order: labelled at every zoom, so a far view, where no
  // other node is, draws its labels from these alone.
  std::vector<std::uint32_t> always_labelled;
  std::vector<std::vector<std::size_t>> neighbours;
  // The nodes by square cell of the layout, and the links by the cell of their source where
  // both ends lie in one cell or two touching ones; the other links by every coarse cell (`kCoarse`
  // cells a side) their line crosses: a close-up paints and hit-tests the cells in view, not every
  // node and link. Made by `index_cells`.
  struct Cells {
    static constexpr std::size_t kCoarse = 2;
    float x0 = 0, y0 = 0, size = 1;
    std::size_t cols = 0, rows = 0, coarse_cols = 0, coarse_rows = 0;
    std::vector<std::uint32_t> node_start, nodes, link_start, links;  // per cell: [start[c], start[c + 1])
    std::vector<std::uint32_t> long_start, long_links;                // per coarse cell
    float max_radius = 0;
  } cells;
};
// Fills `pic.cells` from its laid-out states.
void index_cells(Picture& pic);
struct WorldRect;
// The links that may cross `area`, each once, in no set order; every link that does is among them.
std::vector<std::uint32_t> links_in(const Picture& pic, const WorldRect& area);
// The point of the world under the screen point `screen` of `view`.
graph_camera::Vec to_world(const graph_camera::View& view, graph_camera::Vec screen);
// The nodes whose centre may lie in the screen rectangle [a, b] widened by the largest radius and
// `widen` pixels; the links that may cross it, in no set order.
std::vector<std::uint32_t> nodes_near(const Picture& pic, const graph_camera::View& view, graph_camera::Vec a, graph_camera::Vec b,
                                      float widen);
std::vector<std::uint32_t> links_near(const Picture& pic, const graph_camera::View& view, graph_camera::Vec a, graph_camera::Vec b);
// The visible nodes (kind neither unknown nor hidden, in graph order) and the edges between them,
// laid out from `previous` and run to rest.
Picture lay_out(const api::WorkspaceGraph& graph, const std::vector<Kind>& hidden, const graph_layout::GraphLayout* previous);

// Shapes of one colour joined into one filled outline: each shape is entered from the first point
// of the one before and that walk is retraced at the end, so the joins cancel and what is covered
// is the shapes' own (overlaps saturate, as with separate shapes). Thousands of links or small
// nodes are then one primitive and one allocation instead of one each.
class JoinedOutline {
 public:
  using Point = gui::Point<gui::Pixels>;
  // A straight line `width` wide: the rectangle a stroke of it covers.
  void add_bar(graph_camera::Vec a, graph_camera::Vec b, float width);
  // The polygon `unit` (corners around the origin, turning the way the bars do: from +x toward -y)
  // scaled by `r` and moved to `c`.
  void add_shape(graph_camera::Vec c, float r, std::span<const graph_camera::Vec> unit);
  bool empty() const { return firsts_.empty(); }
  // The outline; the builder is empty again.
  std::vector<Point> take();
  // Each shape's own closed contour, without the walk that joins them (a rasteriser that sums
  // winding needs no joins); the builder is empty again.
  std::vector<std::vector<Point>> take_shapes();

 private:
  void close_shape(std::size_t first);
  std::vector<Point> points_;
  std::vector<std::size_t> firsts_;
};

// A rectangle of the layout's world, `lo` its top left; empty when `hi` is not beyond `lo`.
struct WorldRect {
  graph_camera::Vec lo, hi;
  bool empty() const { return !(hi.x > lo.x && hi.y > lo.y); }
  // Whether every point of `inner` lies in this one (an empty one lies anywhere).
  bool contains(const WorldRect& inner) const {
    return inner.empty() || (inner.lo.x >= lo.x && inner.lo.y >= lo.y && inner.hi.x <= hi.x && inner.hi.y <= hi.y);
  }
  WorldRect intersect(const WorldRect& o) const {
    return {{std::max(lo.x, o.lo.x), std::max(lo.y, o.lo.y)}, {std::min(hi.x, o.hi.x), std::min(hi.y, o.hi.y)}};
  }
  bool operator==(const WorldRect&) const = default;
};

// The far view's links and small nodes as one image, for a picture seen at one scale: a pan moves
// it, a wheel step shows it scaled until the image of the new scale is made off the main thread.
// It covers the part of the graph around the view it was made for (`far_area`), so that what it
// costs to make, upload and free stays that of the view however big the graph grows. Made only
// while every node is a few pixels wide; a hover draws from one made split and dimmed (see `nodes`).
struct FarImage {
  std::shared_ptr<const Picture> picture;  // what it was made of
  float scale = 0, device_scale = 0;
  std::array<gui::Hsla, 3 + kColourKeys> colours;  // the three link looks, then `key_colour` of each key
  WorldRect area;                                  // what it covers; `area.lo` is at its top left pixel
  std::shared_ptr<const gui::RenderImage> image;
  // Made split: the links are `image` and the nodes this one, so that what a hover lights can be
  // drawn between them (the dimmed look, `hover_colours`).
  std::shared_ptr<const gui::RenderImage> nodes;
};
// The colours a far image is made with, from `palette`.
std::array<gui::Hsla, 3 + kColourKeys> far_colours(const theme::ThemePalette& palette);
// The colours of everything a hover dims: every link and every node alike.
std::array<gui::Hsla, 3 + kColourKeys> hover_colours(const theme::ThemePalette& palette);
// Whether a picture at `scale` is drawn from an image: all its nodes are at most a few pixels.
bool far_enough(const Picture& pic, float scale);
// The world box every node lies in, grown by `margin`.
WorldRect nodes_box(const Picture& pic, float margin);
// What an image made for a view showing `shown` of the world covers: the nodes' box (grown by two
// pixels) within the view grown by half its size on every side, at most 4096 device pixels a
// side; its top left on the pixel grid of the whole graph's image, so that images of one scale
// agree pixel for pixel.
WorldRect far_area(const Picture& pic, float scale, float device_scale, const WorldRect& shown);
// The image of `area` (all the graph when none; None when it would be too big to keep); the same
// shapes as the vector drawing, each colour's coverage laid over the last; `split`: the nodes in
// an image of their own.
std::shared_ptr<const FarImage> make_far_image(std::shared_ptr<const Picture> picture, float scale, float device_scale,
                                               const std::array<gui::Hsla, 3 + kColourKeys>& colours,
                                               std::optional<WorldRect> area = std::nullopt, bool split = false);

// Painting shares these with the pointer handlers: the fit (made once for each size of the
// canvas) and the last paint's view.
struct CameraCells {
  std::optional<graph_camera::Fit> fit;
  graph_camera::Vec fit_size;  // the canvas the fit was made for
  std::optional<graph_camera::View> view;
  graph_camera::Vec canvas_centre;
  graph_camera::Vec canvas_origin;
};

}  // namespace graph

class GraphPage {
 public:
  using Event = app::PageRequest;

  static gui::Entity<GraphPage> make(gui::App& cx, std::shared_ptr<const api::ApiClient> client,
                                     std::optional<std::string> workspace,
                                     std::optional<std::vector<std::string>> workspaces,
                                     std::filesystem::path prefs_file = {});

  gui::AnyElement render(gui::Window& window, gui::Context<GraphPage>& cx);

  // Shows or hides a kind, writes graph.json and lays out again.
  void toggle_kind(graph::Kind kind, gui::Context<GraphPage>& cx);
  // Lays the graph out again off the main thread; the picture is replaced when it is done.
  void relayout(gui::Context<GraphPage>& cx);
  // A loaded graph: the same content changes nothing.
  void apply_graph(api::WorkspaceGraph graph, gui::Context<GraphPage>& cx);
  // A graph with a layout made already (`graph::lay_out` of it): shown without laying it out.
  void show_laid_out(api::WorkspaceGraph graph, std::shared_ptr<const graph::Picture> picture, gui::Context<GraphPage>& cx);

  const std::optional<api::WorkspaceGraph>& graph() const { return graph_; }
  // Why no graph could be loaded yet; none once one is, whatever a later load meets.
  const std::optional<std::string>& load_error() const { return load_error_; }
  const std::vector<graph::Kind>& hidden() const { return hidden_; }
  const std::shared_ptr<const graph::Picture>& picture() const { return picture_; }
  // The id of the node under the pointer.
  std::optional<std::string> hovered() const;
  float zoom() const { return zoom_; }
  graph_camera::Vec pan() const { return pan_; }
  const std::shared_ptr<graph::CameraCells>& camera() const { return camera_; }
  std::uint32_t layouts_done() const { return layouts_done_; }
  // Asks for the far view's image of the current zoom when the view is drawn from one and it is
  // missing (made off the main thread, one at a time); a render calls it, and the first paint.
  void keep_far_image(float device_scale, gui::Context<GraphPage>& cx);
  const std::shared_ptr<const graph::FarImage>& far_image() const { return far_; }
  const std::shared_ptr<const graph::FarImage>& far_hover_image() const { return far_hover_; }

  // The pointer came onto (or left) the legend or the card drawn over the canvas.
  void cover(bool over, gui::Context<GraphPage>& cx);

  GraphPage(std::shared_ptr<const api::ApiClient> client, std::optional<std::string> workspace,
            std::optional<std::vector<std::string>> workspaces, std::filesystem::path prefs_file);

 private:
  void start_loader(gui::Context<GraphPage>& cx);
  void apply_failure(const api::Failure& failure, gui::Context<GraphPage>& cx);
  std::optional<std::size_t> hit(graph_camera::Vec pointer) const;
  void on_down(graph_camera::Vec at, gui::Context<GraphPage>& cx);
  void on_move(graph_camera::Vec at, bool left_held, gui::Context<GraphPage>& cx);
  void on_up(graph_camera::Vec at, gui::Context<GraphPage>& cx);
  void on_wheel(const gui::ScrollWheelEvent& e, gui::Context<GraphPage>& cx);
  void click_node(std::size_t index, gui::Context<GraphPage>& cx);
  void keep_far_image(bool hover, float device_scale, gui::Context<GraphPage>& cx);
  void take_picture(std::shared_ptr<const graph::Picture> picture, gui::Context<GraphPage>& cx);
  void count_kinds();
  gui::AnyElement legend(gui::Context<GraphPage>& cx) const;

  std::shared_ptr<const api::ApiClient> client_;
  std::optional<std::string> workspace_;
  std::optional<std::vector<std::string>> workspaces_;
  std::filesystem::path prefs_file_;
  std::optional<api::WorkspaceGraph> graph_;
  std::optional<std::string> load_error_;
  std::array<std::size_t, graph::kHideable.size()> kind_counts_{};  // of graph_, for the legend
  gui::SharedString counts_line_;                                    // of graph_, for the header
  bool has_document_ = false;
  std::vector<graph::Kind> hidden_;
  std::shared_ptr<const graph::Picture> picture_;
  std::shared_ptr<graph::CameraCells> camera_ = std::make_shared<graph::CameraCells>();
  graph_camera::Vec pan_;
  float zoom_ = 1;
  std::optional<std::size_t> hovered_;  // in the picture's node order
  bool pressed_ = false, moved_ = false;
  int covered_ = 0;  // how many of the pieces over the canvas the pointer is on
  graph_camera::Vec press_position_, press_pan_;
  std::uint32_t layouts_done_ = 0;
  gui::Task<void> loader_;
  gui::Task<void> layout_task_;
  // The far view's image and the one being made (its scale), see `graph::FarImage`.
  std::shared_ptr<const graph::FarImage> far_;
  graph::FarImage far_making_;  // without its image
  gui::Task<void> far_task_;
  // The same, split and dimmed, for a hover (`graph::hover_colours`).
  std::shared_ptr<const graph::FarImage> far_hover_;
  graph::FarImage far_hover_making_;
  gui::Task<void> far_hover_task_;
};
