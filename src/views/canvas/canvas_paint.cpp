#include "views/canvas/canvas_paint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "gui/image/image_decoder.h"
#include "gui/loop_dispatcher.h"
#include "gui/render/software_renderer.h"
#include "theme/palette.h"
#include "views/canvas/agent_canvas.h"
#include "views/ui/common.h"

namespace canvas {

using gui::px;

float first_dot(float pan) {
  float g = std::fmod(pan, 20.f);
  if (g < 0) g += 20;
  return g - 10;
}

namespace {
// std::round without the library call: a zoom snaps every point of every line in view. Exact:
// the fraction v - trunc(v) of a float is a float.
inline float round_half_away(float v) {
  if (!(std::fabs(v) < 4e18f)) return v;  // whole already (or not a number)
  const float t = static_cast<float>(static_cast<long long>(v));
  return std::fabs(v - t) >= 0.5f ? t + std::copysign(1.f, v) : t;
}
inline float snap_to(float c, float scale, float width) {
  return (round_half_away(scale * c - scale * width / 2) + scale * width / 2) / scale;
}
}  // namespace

float snap(float c, float scale, float width) { return snap_to(c, scale, width); }

namespace {
// `flat`'s points snapped by `to` into `out`, a point equal to the one before left out; the box of
// the points kept: x0, y0, x1, y1.
template <class Snap>
inline std::array<float, 4> snap_line(const Polyline& flat, Polyline& out, Snap to) {
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = std::numeric_limits<float>::lowest(), y1 = x1;
  out.clear();
  out.reserve(flat.size());
  for (const Pt& q : flat) {
    const Pt s = to(q);
    if (!out.empty() && out.back() == s) continue;
    out.push_back(s);
    x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
  }
  return {x0, y0, x1, y1};
}
}  // namespace

std::vector<Pt> flight_points(const FlightFrame& f) {
  const float s = f.progress;
  const float e = (3 - 2 * s) * s * s * 114;
  const float head = std::min(e, 100.f), tail = std::max(e - 14, 0.f);
  std::vector<Pt> out;
  if (!(head > tail)) return out;
  for (int k = 0; k <= 8; ++k) {
    const float t = (tail + k * (head - tail) / 8) / 100, u = 1 - t;
    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back({a * f.p0.x + b * f.p1.x + c * f.p2.x + d * f.p3.x, a * f.p0.y + b * f.p1.y + c * f.p2.y + d * f.p3.y});
  }
  return out;
}

std::array<float, 4> path_box(const Path& path) {
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = std::numeric_limits<float>::lowest(), y1 = x1;
  auto add = [&](Pt q) { x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y); };
  for (const PathSegment& seg : path) {
    add(seg.p1);
    if (seg.tag == SegmentTag::Quad) add(seg.p2);
  }
  return {x0, y0, x1, y1};
}

bool box_off_view(const std::array<float, 4>& box, Pt pan, float zoom, float width, float height, float margin) {
  const auto [x0, y0, x1, y1] = box;
  if (x0 > x1) return true;
  return pan.x + zoom * x1 < -margin || pan.y + zoom * y1 < -margin || pan.x + zoom * x0 > width + margin ||
         pan.y + zoom * y0 > height + margin;
}

void LineCache::hold(std::uint64_t id, const Path& path) {
  auto [it, made] = entries.try_emplace(id);
  if (made) it->second.flat = std::make_shared<const std::vector<Polyline>>(flatten_path(path));
  if (it->second.held_at != frame) it->second.held_at = frame, ++held;
}

void LineCache::adopt(const std::vector<std::uint64_t>& ids, const std::vector<std::shared_ptr<const std::vector<Polyline>>>& flats) {
  for (std::size_t i = 0; i < ids.size() && i < flats.size(); ++i) {
    auto [it, made] = entries.try_emplace(ids[i]);
    if (!made || !flats[i]) continue;
    Entry& e = it->second;
    e.flat = flats[i];
    e.snapped_at = std::numeric_limits<std::uint64_t>::max();  // snapped at no stamp
    // Room for the snapped lines too: the zoom step that goes back to shapes snaps them in place.
    e.lines.resize(e.flat->size());
    e.boxes.resize(e.flat->size());
    for (std::size_t k = 0; k < e.lines.size(); ++k) e.lines[k].reserve((*e.flat)[k].size());
  }
}

std::shared_ptr<const std::vector<Polyline>> LineCache::flat_of(std::uint64_t id, const Path& path) const {
  if (auto it = entries.find(id); it != entries.end() && it->second.flat) return it->second.flat;
  return std::make_shared<const std::vector<Polyline>>(flatten_path(path));
}

void LineCache::drop_unheld() {
  // A sweep visits every line: a still or zooming canvas holds the same ones frame after frame,
  // and waits until the cache is at most twice as large as a frame needs.
  if (entries.size() > 2 * held + 64) std::erase_if(entries, [this](const auto& kv) { return kv.second.held_at != frame; });
  ++frame;
  held = 0;
}

namespace {

float round_away(float v) { return std::round(v); }

// The backdrop's dots come as tiles of one image: a few dozen sprites a frame, where a quad a dot
// made thousands, each of which every later primitive over it had to be ordered against.
constexpr float kDotSpacing = 20;
constexpr int kTileDots = 16;
constexpr float kTile = kDotSpacing * kTileDots;

// A tile of round dots of diameter 2 at the spacing's centres, at device resolution, shaded as the
// renderer shades a rounded quad (coverage 0.5 - the distance to the edge).
std::shared_ptr<const gui::RenderImage> make_dot_tile(gui::Hsla color, float scale) {
  auto image = std::make_shared<gui::RenderImage>();
  image->id = gui::next_image_id();
  const int n = std::max(1, static_cast<int>(std::lround(kTile * scale)));
  image->size = {n, n};
  image->rgba.assign(static_cast<std::size_t>(n) * n * 4, 0);
  const gui::Rgba c = color.to_rgba();
  const auto to_byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
  const float r = scale, reach = r + 1;
  for (int j = 0; j < kTileDots; ++j)
    for (int i = 0; i < kTileDots; ++i) {
      const float cx = (kDotSpacing / 2 + kDotSpacing * static_cast<float>(i)) * scale;
      const float cy = (kDotSpacing / 2 + kDotSpacing * static_cast<float>(j)) * scale;
      for (int y = std::max(0, static_cast<int>(cy - reach)); y < std::min(n, static_cast<int>(cy + reach) + 1); ++y)
        for (int x = std::max(0, static_cast<int>(cx - reach)); x < std::min(n, static_cast<int>(cx + reach) + 1); ++x) {
          const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) - r;
          const float cover = std::clamp(0.5f - d, 0.f, 1.f);
          if (cover <= 0) continue;
          std::uint8_t* q = &image->rgba[(static_cast<std::size_t>(y) * n + x) * 4];
          q[0] = to_byte(c.r), q[1] = to_byte(c.g), q[2] = to_byte(c.b), q[3] = to_byte(c.a * cover);
        }
    }
  return image;
}

// One tile per colour and scale in use, kept so that the renderer uploads it once.
std::shared_ptr<const gui::RenderImage> dot_tile(gui::Hsla color, float scale) {
  struct Made {
    gui::Hsla color;
    float scale;
    std::shared_ptr<const gui::RenderImage> image;
  };
  static std::vector<Made> made;  // main thread only
  for (const Made& m : made)
    if (m.color == color && m.scale == scale) return m.image;
  if (made.size() >= 4) made.erase(made.begin());
  return made.emplace_back(Made{color, scale, make_dot_tile(color, scale)}).image;
}

// The grid of dots that follows the pan: the first dot of each row and column at first_dot(pan),
// every tile placed on whole device pixels so that the dots stay crisp.
void paint_dots(Pt pan, gui::Bounds<gui::Pixels> b, gui::Hsla color, gui::Window& w) {
  const float bw = b.size.width.value, bh = b.size.height.value;
  const float x0 = first_dot(pan.x), y0 = first_dot(pan.y);
  if (!(x0 < bw && y0 < bh) || bw <= 0 || bh <= 0) return;
  const float scale = std::max(w.scale_factor(), 0.01f);
  auto tile = dot_tile(color, scale);
  const float side = static_cast<float>(tile->size.width) / scale;
  auto on_pixel = [scale](float v) { return std::round(v * scale) / scale; };
  w.push_content_mask(b);
  const float left = b.origin.x.value + x0 - kDotSpacing / 2, top = b.origin.y.value + y0 - kDotSpacing / 2;
  for (float ty = 0; y0 + ty < bh; ty += kTile)
    for (float tx = 0; x0 + tx < bw; tx += kTile)
      w.paint_image({{px(on_pixel(left + tx)), px(on_pixel(top + ty))}, {px(side), px(side)}}, {}, tile, false);
  w.pop_content_mask();
}

// The stretch of `line` that can show in `keep`, from a whole number of dash periods along it so
// that the dashes the renderer cuts from it fall where they fall on the whole line; empty when
// nothing of it shows.
[[gnu::always_inline]] inline Polyline visible_stretch(const Polyline& line, float period, const gui::Bounds<gui::Pixels>& keep) {
  const float l0 = keep.origin.x.value, t0 = keep.origin.y.value;
  const float r0 = l0 + keep.size.width.value, b0 = t0 + keep.size.height.value;
  auto shows = [&](Pt a, Pt b) {
    return !(std::max(a.x, b.x) < l0 || std::max(a.y, b.y) < t0 || std::min(a.x, b.x) > r0 || std::min(a.y, b.y) > b0);
  };
  std::size_t first = line.size(), last = 0;
  for (std::size_t i = 0; i + 1 < line.size(); ++i)
    if (shows(line[i], line[i + 1])) {
      if (first == line.size()) first = i;
      last = i + 1;
    }
  if (first == line.size()) return {};
  if (first == 0) return Polyline(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  // Back from the first segment that shows to the last period's start before it.
  float along = 0;
  for (std::size_t i = 0; i < first; ++i) along += std::hypot(line[i + 1].x - line[i].x, line[i + 1].y - line[i].y);
  const float cut = period > 0 ? std::floor(along / period) * period : 0;
  float at = 0;
  Polyline out;
  for (std::size_t i = 0; i < first; ++i) {
    const float len = std::hypot(line[i + 1].x - line[i].x, line[i + 1].y - line[i].y);
    if (at + len > cut) {
      const float t = len > 0 ? (cut - at) / len : 0;
      out.push_back({line[i].x + (line[i + 1].x - line[i].x) * t, line[i].y + (line[i + 1].y - line[i].y) * t});
      out.insert(out.end(), line.begin() + static_cast<std::ptrdiff_t>(i) + 1, line.begin() + static_cast<std::ptrdiff_t>(last) + 1);
      return out;
    }
    at += len;
  }
  out.insert(out.end(), line.begin() + static_cast<std::ptrdiff_t>(first), line.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  return out;
}

// The layer's lines as the renderer is handed them: runs of contours in window coordinates, each
// run to `sink(points, ends, colour, width, dashes)`. Snapped at `origin` (the canvas's), cut to
// `area` grown by a line's width; the unlit ones left out with `lit_only`.
template <class Sink>
void stroke_lines(const LinkLayer& layer, gui::Point<gui::Pixels> origin, const gui::Bounds<gui::Pixels>& area, float scale,
                  gui::Hsla unlit_color, gui::Hsla lit_color, bool lit_only, Sink&& sink) {
  const float ox = origin.x.value, oy = origin.y.value;
  // Unlit then lit so that the lit ones lie on top.
  const float g = std::max(layer.zoom, 1.f), f = std::max(scale, 1.f);
  const float rx = round_away(layer.pan.x), ry = round_away(layer.pan.y);
  // Snapped at a whole pixel's pan, a line moves by whole device pixels with the pan when the scale
  // is whole: it is snapped once at pan 0. At another scale each pan snaps afresh.
  const bool whole = std::floor(f) == f;
  const float sx = ox + (whole ? 0 : rx), sy = oy + (whole ? 0 : ry), dx = whole ? rx : 0, dy = whole ? ry : 0;
  LineCache none;  // no cache holds no lines
  LineCache& cache = layer.cache ? *layer.cache : none;
  if (cache.zoom != layer.zoom || cache.scale != f || cache.x != sx || cache.y != sy) {
    ++cache.stamp;
    cache.zoom = layer.zoom, cache.scale = f, cache.x = sx, cache.y = sy;
  }
  const float half = g / 2;  // scale * width / 2 at scale 1
  auto entry = [&](std::uint64_t id) -> const LineCache::Entry* {
    auto it = cache.entries.find(id);
    if (it == cache.entries.end() || !it->second.flat) return nullptr;
    LineCache::Entry* e = &it->second;
    if (e->snapped_at == cache.stamp && !e->lines.empty()) return e;
    e->snapped_at = cache.stamp;
    const std::vector<Polyline>& flat = *e->flat;
    // Snapped again in place: a zoom step reuses the lines' storage.
    e->lines.resize(flat.size());
    e->boxes.resize(flat.size());
    // The constants by value: the snapped points are floats too, and through a reference each
    // store would make the compiler load them again.
    const float z = layer.zoom;
    for (std::size_t i = 0; i < flat.size(); ++i) {
      // At scale 1 the scaling is exact, so leaving it out gives the same points for less.
      if (f == 1)
        e->boxes[i] = snap_line(flat[i], e->lines[i], [sx, sy, z, half](Pt q) -> Pt {
          return {round_half_away(sx + z * q.x - half) + half, round_half_away(sy + z * q.y - half) + half};
        });
      else
        e->boxes[i] = snap_line(flat[i], e->lines[i], [sx, sy, z, f, g](Pt q) -> Pt {
          return {snap_to(sx + z * q.x, f, g), snap_to(sy + z * q.y, f, g)};
        });
    }
    return e;
  };
  const float l0 = area.origin.x.value - g, t0 = area.origin.y.value - g;
  const float r0 = area.origin.x.value + area.size.width.value + g, b0 = area.origin.y.value + area.size.height.value + g;
  const gui::Bounds<gui::Pixels> keep{{px(l0), px(t0)}, {px(r0 - l0), px(b0 - t0)}};
  std::vector<gui::Point<gui::Pixels>>& points = cache.run_points;
  std::vector<std::size_t>& ends = cache.run_ends;
  points.clear(), ends.clear();
  const gui::Pixels dashes[] = {px(5 * g), px(4 * g)};
  auto stroke = [&](const std::vector<std::uint64_t>& ids, const std::vector<std::size_t>& groups, gui::Hsla color) {
    std::size_t run_group = kLoneLine;
    // One primitive a run, dashed by the renderer: 5 on, 4 off, from each line's start.
    auto flush = [&] {
      if (!ends.empty()) sink(std::span<const gui::Point<gui::Pixels>>(points), std::span<const std::size_t>(ends), color, px(g),
                              std::span<const gui::Pixels>(dashes));
      points.clear();
      ends.clear();
    };
    for (std::size_t k = 0; k < ids.size(); ++k) {
      // The render handed over only the lines that can show (most links are off screen on a
      // large canvas seen close up); a line of them that misses the canvas is left out below.
      const std::size_t group = k < groups.size() ? groups[k] : kLoneLine;
      if (group != run_group || group == kLoneLine) flush();
      run_group = group;
      const LineCache::Entry* held = entry(ids[k]);
      if (!held) continue;
      const LineCache::Entry& e = *held;
      for (std::size_t i = 0; i < e.lines.size(); ++i) {
        const auto& box = e.boxes[i];
        // Lines wholly outside the canvas paint nothing.
        if (box[2] + dx < l0 || box[3] + dy < t0 || box[0] + dx > r0 || box[1] + dy > b0) continue;
        const std::size_t start = points.size();
        if (box[0] + dx >= l0 && box[1] + dy >= t0 && box[2] + dx <= r0 && box[3] + dy <= b0) {
          for (const Pt& q : e.lines[i]) points.push_back({px(q.x + dx), px(q.y + dy)});
        } else {
          Polyline moved = e.lines[i];
          for (Pt& q : moved) q.x += dx, q.y += dy;
          for (const Pt& q : visible_stretch(moved, 9 * g, keep)) points.push_back({px(q.x), px(q.y)});
        }
        if (points.size() - start < 2) {
          points.resize(start);
          continue;
        }
        ends.push_back(points.size());
      }
    }
    flush();
  };
  if (!lit_only) stroke(layer.unlit, layer.unlit_group, unlit_color);
  stroke(layer.lit, {}, lit_color);
}

void paint_layer(const LinkLayer& layer, gui::Bounds<gui::Pixels> b, gui::Window& w) {
  const auto& pal = ui::pal();
  const float ox = b.origin.x.value, oy = b.origin.y.value;
  paint_dots(layer.pan, b, pal.line, w);
  // Drawn from the far image, the unlit lines are in it.
  if (layer.far) {
    w.push_content_mask(b);
    w.paint_image(layer.far_box, {}, layer.far, false);
    w.pop_content_mask();
  }
  stroke_lines(layer, b.origin, b, w.scale_factor(), pal.fg_faint, pal.accent, layer.far != nullptr,
               [&w](std::span<const gui::Point<gui::Pixels>> points, std::span<const std::size_t> ends, gui::Hsla color, gui::Pixels width,
                    std::span<const gui::Pixels> dashes) { w.paint_contours(points, ends, color, false, width, dashes); });
  // Flights.
  for (const FlightFrame& fl : layer.flights) {
    std::vector<gui::Point<gui::Pixels>> pts;
    for (const Pt& q : flight_points(fl)) {
      const gui::Point<gui::Pixels> s{px(ox + layer.pan.x + layer.zoom * q.x), px(oy + layer.pan.y + layer.zoom * q.y)};
      if (pts.empty() || pts.back() != s) pts.push_back(s);
    }
    if (pts.size() >= 2) w.paint_path({std::move(pts)}, pal.accent, false, px(2 * layer.zoom));
  }
}

// Unmapping the megabytes of a far image's pixels takes longer than a frame's share, and its last
// owner lets go on the main thread: a thread of its own frees it. Never destroyed, so that an
// image let go at exit still has it.
void free_elsewhere(gui::RenderImage* image) {
  static gui::ThreadPool* const freeing = new gui::ThreadPool(1);
  freeing->post([image] { delete image; });
}

// The far image's renderer is handed no text.
class NoText final : public gui::TextSystem {
 public:
  gui::Result<void> add_fonts(std::vector<std::shared_ptr<const std::vector<uint8_t>>>) override { return {}; }
  gui::FontId resolve_font(const gui::Font&) override { return {}; }
  gui::FontMetrics metrics(gui::FontId) override { return {}; }
  std::shared_ptr<const gui::LineLayout> shape_line(const gui::SharedString&, gui::Pixels, std::span<const gui::FontRun>,
                                                    std::optional<gui::Pixels>) override {
    return std::make_shared<gui::LineLayout>();
  }
  std::vector<gui::WrapBoundary> wrap_line(const gui::LineLayout&, gui::Pixels) override { return {}; }
  gui::Bounds<int> glyph_raster_bounds(const gui::RenderGlyphParams&) override { return {}; }
  bool rasterize_glyph(const gui::RenderGlyphParams&, gui::GlyphBitmap&) override { return false; }
};

}  // namespace

gui::AnyElement small_cards(std::vector<SmallCardPaint> cards) {
  auto shared = std::make_shared<const std::vector<SmallCardPaint>>(std::move(cards));
  return gui::AnyElement(gui::canvas({}, [shared](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
                           // One layer of boxes, ordered against the frame once.
                           w.paint_quads(b.origin, *shared);
                         })
                             .absolute()
                             .inset(px(0)));
}

gui::AnyElement glyph_cards(std::vector<gui::AnyElement> looks, std::vector<GlyphCardPaint> cards) {
  struct Layer {
    std::vector<gui::AnyElement> looks;
    std::vector<GlyphCardPaint> cards;
  };
  auto shared = std::make_shared<Layer>(Layer{std::move(looks), std::move(cards)});
  return gui::AnyElement(gui::canvas(
                             [shared](gui::Bounds<gui::Pixels>, gui::Window& w, gui::App& a) {
                               for (gui::AnyElement& look : shared->looks) look.layout_as_root(w, a, {});
                             },
                             [shared](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App& a) {
                               // A look holds no identity or hitbox: placing it again and painting it
                               // only moves its bounds.
                               for (const GlyphCardPaint& c : shared->cards) {
                                 gui::AnyElement& look = shared->looks[c.look];
                                 look.prepaint_at(w, a, {b.origin.x + c.origin.x, b.origin.y + c.origin.y});
                                 look.paint(w, a);
                               }
                             })
                             .absolute()
                             .inset(px(0)));
}

gui::AnyElement link_layer(LinkLayer layer, std::shared_ptr<gui::Bounds<gui::Pixels>> viewport, gui::WeakEntity<AgentCanvas> canvas) {
  auto shared = std::make_shared<LinkLayer>(std::move(layer));
  return gui::AnyElement(gui::canvas(
                             [viewport, canvas](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
                               if (*viewport == b) return;
                               const bool resized = viewport->size != b.size;
                               *viewport = b;
                               // The first layout with data fits, and a resized window fits again
                               // while the user has not moved the view; any change redraws.
                               w.on_next_frame([canvas, resized](gui::Window&, gui::App& a) {
                                 canvas.update(a, [resized](AgentCanvas& c, gui::Context<AgentCanvas>& cx) {
                                   if ((!c.fitted() || (resized && c.shows_fit())) && !c.items().empty()) c.fit_to_window(cx);
                                   cx.notify();
                                 });
                               });
                             },
                             [shared](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) { paint_layer(*shared, b, w); })
                             .absolute()
                             .inset(px(0)));
}

FarColours far_colours() {
  const auto& p = ui::pal();
  return {p.fg_faint, p.panel_line, p.fg, p.accent, p.fg_muted, p.blocked, p.in_progress, p.queued, p.background, p.done,
          p.status_backlog_glyph};
}

namespace {
constexpr int kFarImageSide = 4096;
}  // namespace

FarArea far_area(gui::Point<gui::Pixels> origin, float width, float height, float scale) {
  if (!(width > 0 && height > 0 && scale > 0)) return {};
  // Two pixels spare for the rounding out below.
  const float most = static_cast<float>(kFarImageSide - 2) / scale;
  auto span = [most, scale](float lo, float size) {
    const float grown = std::max(std::min(2 * size, most), size), mid = lo + size / 2;
    const int a = static_cast<int>(std::floor((mid - grown / 2) * scale)), b = static_cast<int>(std::ceil((mid + grown / 2) * scale));
    return std::pair{a, b - a};
  };
  const auto [x0, w] = span(origin.x.value, width);
  const auto [y0, h] = span(origin.y.value, height);
  if (w > kFarImageSide || h > kFarImageSide) return {};
  return {x0, y0, w, h};
}

bool same_picture(const FarInput& a, const FarInput& b) {
  auto same_quads = [](const std::vector<gui::Window::QuadPaint>& x, const std::vector<gui::Window::QuadPaint>& y) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const gui::Window::QuadPaint& p, const gui::Window::QuadPaint& q) {
      return p.bounds == q.bounds && p.radius == q.radius && p.fill == q.fill && p.border_color == q.border_color && p.border_width == q.border_width;
    });
  };
  return a.expert == b.expert && a.selected == b.selected && a.colours == b.colours && a.origin == b.origin && a.pan == b.pan &&
         a.zoom == b.zoom && a.scale == b.scale && a.x0 == b.x0 && a.y0 == b.y0 && a.width == b.width && a.height == b.height &&
         a.line_ids == b.line_ids && a.groups == b.groups && same_quads(a.islands, b.islands) && same_quads(a.cards, b.cards);
}

gui::Bounds<gui::Pixels> far_box(const FarInput& in, gui::Point<gui::Pixels> origin, Pt pan) {
  const float sc = in.scale, f = std::max(sc, 1.f);
  // As the lines move (see stroke_lines): by whole pixels of pan at a whole scale.
  auto shift = [&](float o, float o0, float p, float p0) {
    return std::floor(f) == f ? std::round((o - o0) * sc + sc * (round_away(p) - round_away(p0))) : std::round((o + p - o0 - p0) * sc);
  };
  const float x = static_cast<float>(in.x0) + shift(origin.x.value, in.origin.x.value, pan.x, in.pan.x);
  const float y = static_cast<float>(in.y0) + shift(origin.y.value, in.origin.y.value, pan.y, in.pan.y);
  return {{px(x / sc), px(y / sc)}, {px(static_cast<float>(in.width) / sc), px(static_cast<float>(in.height) / sc)}};
}

std::shared_ptr<const gui::RenderImage> make_far_image(const FarInput& in) {
  if (in.width <= 0 || in.height <= 0 || !(in.scale > 0)) return nullptr;
  const float sc = in.scale, ox = static_cast<float>(in.x0), oy = static_cast<float>(in.y0);
  const gui::ContentMask mask{{{0, 0}, {static_cast<float>(in.width), static_cast<float>(in.height)}}};
  gui::Scene scene;
  // The primitives the frame's window would make, moved by whole device pixels to the image's.
  auto cards = [&](const std::vector<gui::Window::QuadPaint>& quads) {
    for (const gui::Window::QuadPaint& qp : quads) {
      gui::Quad q;
      q.bounds = {{(in.origin.x.value + qp.bounds.origin.x.value) * sc - ox, (in.origin.y.value + qp.bounds.origin.y.value) * sc - oy},
                  {qp.bounds.size.width.value * sc, qp.bounds.size.height.value * sc}};
      if (!q.bounds.intersects(mask.bounds)) continue;
      q.content_mask = mask;
      q.background = gui::Background::color(qp.fill.to_rgba());
      q.border_widths = gui::Edges<float>::all(qp.border_width.value * sc);
      q.border_colors = gui::Edges<gui::Rgba>::all(qp.border_color.to_rgba());
      q.corner_radii = gui::Corners<float>::all(qp.radius.value * sc);
      scene.insert(std::move(q));
    }
  };
  // The lines through the link layer's own stroke, from a cache of their own.
  auto lines = std::make_shared<LineCache>();
  LinkLayer layer;
  layer.pan = in.pan;
  layer.zoom = in.zoom;
  layer.cache = lines;
  for (std::size_t i = 0; i < in.lines.size(); ++i) {
    lines->entries[i + 1].flat = in.lines[i];
    layer.unlit.push_back(i + 1);
  }
  layer.unlit_group = in.groups;
  const gui::Bounds<gui::Pixels> area{{px(ox / sc), px(oy / sc)}, {px(static_cast<float>(in.width) / sc), px(static_cast<float>(in.height) / sc)}};
  stroke_lines(layer, in.origin, area, sc, in.colours[0], in.colours[0], false,
               [&](std::span<const gui::Point<gui::Pixels>> points, std::span<const std::size_t> ends, gui::Hsla color, gui::Pixels width,
                   std::span<const gui::Pixels> dashes) {
                 gui::Path p;
                 p.mode = gui::Path::Mode::Stroke;
                 float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
                 std::size_t from = 0;
                 for (std::size_t end : ends) {
                   std::vector<gui::DevicePoint>& pts = p.contours.emplace_back();
                   pts.reserve(end - from);
                   for (; from < end; ++from) {
                     const gui::DevicePoint q{points[from].x.value * sc - ox, points[from].y.value * sc - oy};
                     pts.push_back(q);
                     l = std::min(l, q.x), t = std::min(t, q.y), r = std::max(r, q.x), b = std::max(b, q.y);
                   }
                 }
                 p.stroke_width = width.value * sc;
                 for (gui::Pixels d : dashes) p.dashes.push_back(d.value * sc);
                 p.content_mask = mask;
                 p.color = color.to_rgba();
                 if (l > r) return;
                 const float pad = p.stroke_width / 2;
                 scene.insert(std::move(p), gui::DeviceBounds::from_corners({l - pad, t - pad}, {r + pad, b + pad}));
               });
  cards(in.islands);
  cards(in.cards);
  scene.finish();

  NoText no_text;
  gui::SoftwareRenderer renderer(no_text);
  std::vector<std::uint32_t> pixels;
  renderer.draw(scene, {in.width, in.height}, gui::Rgba{}, pixels);
  std::shared_ptr<gui::RenderImage> image(new gui::RenderImage, free_elsewhere);
  image->id = gui::next_image_id();
  image->size = {in.width, in.height};
  image->rgba.resize(pixels.size() * 4);
  // Kept premultiplied, as the renderer draws it: converted here, off the main thread, from the
  // renderer's 0xAARRGGBB words to bytes in RGBA order. Most pixels are empty (zero already).
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t p = pixels[i];
    if (!p) continue;
    std::uint8_t* q = &image->rgba[i * 4];
    q[0] = static_cast<std::uint8_t>(p >> 16), q[1] = static_cast<std::uint8_t>(p >> 8), q[2] = static_cast<std::uint8_t>(p);
    q[3] = static_cast<std::uint8_t>(p >> 24);
  }
  image->premultiplied = true;
  return image;
}

}  // namespace canvas
