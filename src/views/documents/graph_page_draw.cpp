#include "views/documents/graph_page.h"

// The graph page drawn: node shapes and link outlines, the far image made off the main thread, the
// paint of a frame, the legend and the page.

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

using graph::Kind;
using graph::to_world;
using graph_camera::Vec;
using gui::px;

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
  // The labels follow the interface zoom; the shapes follow the graph's own.
  const float z = ui::zoom();
  const float label_room = 20 * z;  // below the canvas: a node there may still show its label
  cam.canvas_origin = {ox, oy};
  cam.canvas_centre = {ox + bw / 2, oy + bh / 2};
  if (!in.picture || in.picture->nodes.empty()) {
    cam.view.reset();
    return;
  }
  const auto& pic = *in.picture;
  const auto& st = pic.layout.states;
  // Relayouts keep the fit; a canvas of another size (the window resized) fits the graph again,
  // the user's zoom and pan kept on top of it.
  if (!cam.fit || cam.fit_size.x != bw || cam.fit_size.y != bh) {
    cam.fit_size = {bw, bh};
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
  auto shows = [&](Vec c, float r) { return !(c.x + r < ox || c.x - r > ox + bw || c.y + r < oy || c.y - r > oy + bh + label_room); };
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
  for (std::uint32_t i : far ? std::vector<std::uint32_t>{} : nodes_near(pic, view, {ox, oy}, {ox + bw, oy + bh + label_room}, 0)) {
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
    auto line = ts.shape_line(gui::SharedString(node.label), ui::zpx(11), std::span(&run, 1));
    if (!line) continue;
    const bool dimmed = hovering && !near(l.node);
    const bool always = node.kind == Kind::Group || node.kind == Kind::Space;
    const gui::Hsla text = dimmed ? p.line : always ? p.fg : p.fg_muted;
    w.paint_line({px(l.centre.x - line->width.value / 2), px(l.centre.y + l.r + (3 + 1.5f) * z)}, *line, text);
  }
}

}  // namespace

namespace {
std::function<void(const bool&, gui::Window&, gui::App&)> covers_canvas(gui::Context<GraphPage>& cx) {
  return gui::listener(cx.weak_entity(), [](GraphPage& me, const bool& over, gui::Window&, gui::Context<GraphPage>& c) { me.cover(over, c); });
}
}  // namespace

gui::AnyElement GraphPage::legend(gui::Context<GraphPage>& cx) const {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  auto panel = gui::div()
                   .id("graph-legend")
                   .absolute()
                   .top(gui::rems(0.75f))
                   .left(gui::rems(0.75f))
                   .w(ui::zpx(156))
                   .p(gui::rems(0.25f))
                   .flex()
                   .flex_col()
                   .rounded(ui::zpx(8))
                   .border_1()
                   .border_color(p.panel_line)
                   .bg(p.panel)
                   .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
                   .on_hover(covers_canvas(cx));
  for (std::size_t ki = 0; ki < graph::kHideable.size(); ++ki) {
    const Kind k = graph::kHideable[ki];
    const std::size_t count = kind_counts_[ki];
    if (count == 0) continue;
    const bool hidden = std::find(hidden_.begin(), hidden_.end(), k) != hidden_.end();
    const std::string label(graph::legend_label(k));
    auto dot = gui::div().size(ui::zpx(8)).flex_none().rounded(px(9999));
    if (hidden) dot.border_1().border_color(p.fg_faint);
    else dot.bg(graph::kind_colour(k, p));
    // Tab stops like the page's buttons: Enter or Space hides or shows the kind.
    panel.child(ui::tab_stop(gui::div()
                    .id(gui::SharedString("legend-" + label))
                    .h(ui::zpx(24))
                    .px_(gui::rems(0.5f))
                    .flex()
                    .items_center()
                    .gap(gui::rems(0.5f))
                    .rounded(ui::zpx(6))
                    .cursor_pointer()
                    .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); })
                    .text_size(px(12 * z))
                    .text_color(hidden ? p.fg_faint : p.fg_muted)
                    .child(std::move(dot))
                    .child(gui::div().flex_1().child(gui::SharedString(label)))
                    .child(gui::div().text_color(p.fg_faint).child(gui::SharedString(std::to_string(count))))
                    .on_click(gui::listener(cx.weak_entity(), [k](GraphPage& me, const gui::ClickEvent&, gui::Window&,
                                                                  gui::Context<GraphPage>& c) { me.toggle_kind(k, c); }))));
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
  if (!graph_ && load_error_) {
    std::vector<gui::AnyElement> why;
    why.push_back(gui::div().id("graph-load-error").text_color(p.fg_subtle).child(gui::SharedString(*load_error_)));
    area.child(gui::div().absolute().inset(px(0)).child(
        ui::empty_state("graph", "The graph could not be read", std::span<const std::string_view>(), std::move(why))));
  }
  if (graph_) {
    // A graph with nothing the legend lists (none, or only unknown kinds) gets no empty legend box.
    if (std::any_of(kind_counts_.begin(), kind_counts_.end(), [](std::size_t n) { return n > 0; })) area.child(legend(cx));
    const bool has_document = has_document_;
    auto new_document = [](GraphPage&, const gui::ClickEvent&, gui::Window&, gui::Context<GraphPage>& c) {
      c.emit(app::PageRequest(app::page_request::NewDocument{}));
    };
    if (graph_->nodes.empty()) {
      std::vector<gui::AnyElement> actions;
      actions.push_back(ui::tab_stop(ui::button("graph-empty-new-document", "plus", "New document", ui::ButtonStyle::Accent)
                                         .on_click(gui::listener(cx.weak_entity(), new_document))));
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
              .rounded(ui::zpx(8))
              .border_1()
              .border_color(p.panel_line)
              .bg(p.panel)
              .pt(ui::zpx(6))
              .pr(ui::zpx(6))
              .pb(ui::zpx(6))
              .pl(gui::rems(0.75f))
              .shadow(ui::large_shadow())
              .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
              .on_hover(covers_canvas(cx))
              .child(gui::div().text_size(px(12 * z)).text_color(p.fg_subtle).child("No documents yet."))
              .child(ui::tab_stop(gui::div()
                         .id("graph-new-document")
                         .h(ui::zpx(28))
                         .px_(gui::rems(0.75f))
                         .flex()
                         .items_center()
                         .rounded(ui::zpx(8))
                         .bg(p.accent)
                         .text_color(p.on_accent)
                         .text_size(px(12 * z))
                         .font_weight(gui::FontWeight::Medium)
                         .cursor_pointer()
                         .child("New document")
                         .on_click(gui::listener(cx.weak_entity(), new_document))))));
    }
  }
  return gui::div().size_full().flex().flex_col().bg(p.app).child(std::move(header)).child(std::move(area));
}
