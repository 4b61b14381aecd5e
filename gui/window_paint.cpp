// Painting primitives into the window's scene, inside the current content mask and offset.
#include "gui/window.h"

#include <algorithm>
#include <cmath>

namespace gui {

// ---- painting

void Window::paint_quad(const Bounds<Pixels>& bounds, const Corners<Pixels>& radii, const Fill& fill,
                        const Edges<Pixels>& bw, Hsla border_color) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  Quad q;
  q.bounds = scale(bounds, scale_);
  q.content_mask = masks_.back();
  if (!q.bounds.intersects(q.content_mask.bounds)) return;
  if (fill.gradient) {
    q.background.kind = Background::Kind::LinearGradient;
    q.background.angle = fill.gradient->angle;
    q.background.stop_count = static_cast<uint8_t>(std::min<std::size_t>(4, fill.gradient->stops.size()));
    for (int i = 0; i < q.background.stop_count; ++i)
      q.background.stops[i] = {fill.gradient->stops[i].first.to_rgba(), fill.gradient->stops[i].second};
  } else {
    q.background = Background::color(fill.color.to_rgba());
  }
  q.border_widths = {bw.top.value * scale_, bw.right.value * scale_, bw.bottom.value * scale_, bw.left.value * scale_};
  Rgba bc = border_color.to_rgba();
  q.border_colors = Edges<Rgba>::all(bc);
  q.corner_radii = {radii.top_left.value * scale_, radii.top_right.value * scale_, radii.bottom_right.value * scale_,
                    radii.bottom_left.value * scale_};
  q.opacity = opacities_.back();
  scene_.insert(std::move(q));
}

void Window::paint_quads(Point<Pixels> origin, std::span<const QuadPaint> quads) {
  const ContentMask& mask = masks_.back();
  if (mask.bounds.empty() || quads.empty()) return;  // clipped away whole
  const float sc = scale_, opacity = opacities_.back();
  const std::size_t first = scene_.begin_quad_run();
  DeviceBounds joint;
  bool any = false;
  // Many boxes share a few colours, and a colour's conversion costs more than the rest of a box.
  struct Converted {
    Hsla from;
    Rgba to;
  };
  std::array<Converted, 8> seen;
  std::size_t seen_n = 0, next = 0;
  auto rgba = [&](const Hsla& c) {
    for (std::size_t i = 0; i < seen_n; ++i)
      if (seen[i].from == c) return seen[i].to;
    const Rgba to = c.to_rgba();
    seen[next] = {c, to};
    next = (next + 1) % seen.size();
    if (seen_n < seen.size()) ++seen_n;
    return to;
  };
  for (const QuadPaint& qp : quads) {
    const Bounds<Pixels> at{{origin.x + qp.bounds.origin.x, origin.y + qp.bounds.origin.y}, qp.bounds.size};
    const DeviceBounds b = scale(at, sc);
    if (!b.intersects(mask.bounds)) continue;
    joint = any ? joint.union_with(b) : b;
    any = true;
    const float r = qp.radius.value * sc, bw = qp.border_width.value * sc;
    Quad q;
    q.bounds = b;
    q.content_mask = mask;
    q.background = Background::color(rgba(qp.fill));
    q.border_widths = Edges<float>::all(bw);
    q.border_colors = Edges<Rgba>::all(rgba(qp.border_color));
    q.corner_radii = Corners<float>::all(r);
    q.opacity = opacity;
    scene_.push_run_quad(std::move(q));
  }
  scene_.end_quad_run(first, joint);
}

void Window::paint_shadows(const Bounds<Pixels>& bounds, const Corners<Pixels>& radii, const std::vector<BoxShadow>& shadows) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  for (auto& s : shadows) {
    Bounds<Pixels> b{{bounds.origin.x + s.offset.x - s.spread_radius, bounds.origin.y + s.offset.y - s.spread_radius},
                     {bounds.size.width + s.spread_radius * 2, bounds.size.height + s.spread_radius * 2}};
    Shadow sh;
    sh.bounds = scale(b, scale_);
    sh.corner_radii = {radii.top_left.value * scale_, radii.top_right.value * scale_, radii.bottom_right.value * scale_,
                       radii.bottom_left.value * scale_};
    sh.content_mask = masks_.back();
    sh.color = s.color.to_rgba();
    sh.blur_radius = s.blur_radius.value * scale_;
    sh.opacity = opacities_.back();
    scene_.insert(std::move(sh));
  }
}

namespace {
// std::floor, for coordinates in a window: without SSE4.1 the library's is a long sequence, and
// glyphs need two each. The same value for every float (below 2^23 a truncation corrects it;
// from there on floats are whole); the sign of a zero may differ, which no sum it enters shows.
[[gnu::always_inline]] inline float floor_coord(float v) {
  if (!(std::fabs(v) < 8388608.0f)) [[unlikely]] return std::floor(v);
  float t = static_cast<float>(static_cast<int32_t>(v));
  return t > v ? t - 1.0f : t;
}
// Where a glyph's bitmap lands; false when it has no ink or the content mask hides it. `x` is the
// glyph's origin in device pixels and `fy` the floor of its y there. `p` comes with its font, size
// and scale set; the glyph and its subpixel phase are filled in here.
[[gnu::always_inline]] inline bool place_glyph_in(TextSystem& ts, const DeviceBounds& mask, float x, float fy,
                                                  GlyphId glyph, RenderGlyphParams& p, DeviceBounds& b) {
  p.glyph = glyph;
  float fx = floor_coord(x);
  p.subpixel_x = static_cast<uint8_t>(std::min<int>(kSubpixelVariantsX - 1, static_cast<int>((x - fx) * kSubpixelVariantsX)));
  p.subpixel_y = 0;
  Bounds<int> rb = ts.glyph_raster_bounds(p);
  if (rb.size.width <= 0 || rb.size.height <= 0) return false;
  b = DeviceBounds{{fx + rb.origin.x, fy + rb.origin.y}, {static_cast<float>(rb.size.width), static_cast<float>(rb.size.height)}};
  return b.intersects(mask);
}
}  // namespace

bool Window::place_glyph(Point<Pixels> origin, FontId font, GlyphId glyph, Pixels font_size, bool emoji,
                         RenderGlyphParams& p, DeviceBounds& b) {
  p.font = font;
  p.font_size = font_size.value;
  p.scale_factor = scale_;
  p.is_emoji = emoji;
  return place_glyph_in(app_.text_system(), masks_.back().bounds, origin.x.value * scale_,
                        floor_coord(origin.y.value * scale_), glyph, p, b);
}

void Window::paint_glyph(Point<Pixels> origin, FontId font, GlyphId glyph, Pixels font_size, Hsla color, bool emoji) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  RenderGlyphParams p;
  DeviceBounds b;
  if (!place_glyph(origin, font, glyph, font_size, emoji, p, b)) return;
  if (emoji) {
    PolychromeSprite s;
    s.bounds = b;
    s.content_mask = masks_.back();
    s.source = p;
    s.opacity = opacities_.back();
    scene_.insert(std::move(s));
  } else {
    MonochromeSprite s;
    s.bounds = b;
    s.content_mask = masks_.back();
    s.color = color.to_rgba();
    s.source = p;
    s.opacity = opacities_.back();
    scene_.insert(std::move(s));
  }
}

void Window::paint_underline(Point<Pixels> origin, Pixels width, const UnderlineStyle& style, Hsla color) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  Underline u;
  u.bounds = scale(Bounds<Pixels>{origin, {width, style.thickness}}, scale_);
  u.content_mask = masks_.back();
  u.color = style.color.value_or(color).to_rgba();
  u.wavy = style.wavy;
  u.opacity = opacities_.back();
  scene_.insert(std::move(u));
}

void Window::paint_svg(const Bounds<Pixels>& bounds, SharedString path, Hsla color, uint8_t quarter_turns) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  MonochromeSprite s;
  s.bounds = scale(bounds, scale_);
  s.bounds.origin = {std::floor(s.bounds.origin.x), std::floor(s.bounds.origin.y)};
  s.bounds.size = {std::round(s.bounds.size.width), std::round(s.bounds.size.height)};
  s.content_mask = masks_.back();
  s.color = color.to_rgba();
  s.source = SvgKey{std::move(path), {static_cast<int>(s.bounds.size.width), static_cast<int>(s.bounds.size.height)},
                    static_cast<uint8_t>(quarter_turns % 4)};
  s.opacity = opacities_.back();
  scene_.insert(std::move(s));
}

void Window::paint_image(const Bounds<Pixels>& bounds, const Corners<Pixels>& radii, std::shared_ptr<const RenderImage> image,
                         bool grayscale) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  PolychromeSprite s;
  s.bounds = scale(bounds, scale_);
  s.content_mask = masks_.back();
  s.corner_radii = {radii.top_left.value * scale_, radii.top_right.value * scale_, radii.bottom_right.value * scale_,
                    radii.bottom_left.value * scale_};
  s.grayscale = grayscale;
  s.source = std::move(image);
  s.opacity = opacities_.back();
  scene_.insert(std::move(s));
}

void Window::paint_line(Point<Pixels> origin, const LineLayout& line, Hsla color, std::size_t from, std::size_t to) {
  const LineColor all{from, to, color};
  paint_line_colors({origin.x - line.x_for_index(from), origin.y}, line, std::span<const LineColor>(&all, 1));
}

void Window::paint_line_colors(Point<Pixels> origin, const LineLayout& line, std::span<const LineColor> colors) {
  if (colors.empty()) return;
  Point<Pixels> baseline{origin.x, origin.y + line.ascent};
  // Glyphs whose ink cannot reach the content mask (the cut-off part of a truncated line, lines
  // scrolled out of a clipped box) are skipped before any raster query. No glyph's ink reaches
  // two ems from its origin, so the margin keeps every glyph that could show.
  // Copies: what every glyph of the line shares stays in registers, not reloaded after each store.
  const ContentMask content_mask = masks_.back();
  const DeviceBounds mask = content_mask.bounds;
  const float sc = scale_;
  if (mask.empty()) return;  // a box clipped away whole (a row scrolled out of its list)
  const float reach = 2 * line.font_size.value * sc;
  const float by = baseline.y.value * sc;
  if (by + reach <= mask.top() || by - reach >= mask.bottom()) return;
  // The line's glyphs share a mask and, not overlapping one another, a layer whatever their
  // colours: the scene orders them as one run (emoji, drawn from colour bitmaps, go one by one).
  const std::size_t first = scene_.begin_run();
  const float opacity = opacities_.back();
  TextSystem& ts = app_.text_system();
  RenderGlyphParams p;
  p.font_size = line.font_size.value;
  p.scale_factor = sc;
  p.is_emoji = false;
  // Glyphs on the baseline (nearly all) share the floor of their device y.
  const float fy_baseline = floor_coord(by);
  // The colour of the glyph before is nearly always that of the next: a search only on a change.
  const std::size_t lo = colors.front().from, hi = colors.back().to;
  std::size_t k = 0;
  std::size_t from = colors[0].from, to = colors[0].to;
  Rgba rgba = colors[0].color.to_rgba();
  DeviceBounds joint;
  bool any = false;
  for (auto& run : line.runs) {
    p.font = run.font;
    for (auto& g : run.glyphs) {
      if (g.index < from || g.index >= to) [[unlikely]] {
        if (g.index < lo || g.index >= hi || colors.size() == 1) continue;
        std::size_t j = k;
        if (g.index >= to) {
          while (j + 1 < colors.size() && colors[j].to <= g.index) ++j;
        } else {  // right to left: an earlier colour
          auto it = std::upper_bound(colors.begin(), colors.end(), g.index,
                                     [](std::size_t ix, const LineColor& c) { return ix < c.from; });
          j = static_cast<std::size_t>(it - colors.begin()) - 1;
        }
        if (g.index < colors[j].from || g.index >= colors[j].to) continue;  // between two
        k = j, from = colors[k].from, to = colors[k].to;
        rgba = colors[k].color.to_rgba();
      }
      float gx = (baseline.x + g.position.x).value * sc;
      if (gx - reach >= mask.right() || gx + reach <= mask.left()) continue;
      if (g.is_emoji) {
        paint_glyph(baseline + g.position, run.font, g.id, line.font_size, colors[k].color, true);
        continue;
      }
      const float fy = g.position.y.value == 0 ? fy_baseline : floor_coord((baseline.y + g.position.y).value * sc);
      DeviceBounds b;
      if (!place_glyph_in(ts, mask, gx, fy, g.id, p, b)) continue;
      joint = any ? joint.union_with(b) : b;
      any = true;
      // Written whole: a sprite made empty first is zeroed and then written again.
      scene_.push_run_sprite(MonochromeSprite{0, b, content_mask, rgba, MonochromeSource(p), opacity});
    }
  }
  scene_.end_run(first, joint);
}

void Window::paint_path(std::vector<std::vector<Point<Pixels>>> contours, Hsla color, bool fill, Pixels stroke_width,
                        std::vector<Pixels> dashes) {
  if (masks_.back().bounds.empty()) return;  // clipped away whole
  Path p;
  p.mode = fill ? Path::Mode::Fill : Path::Mode::Stroke;
  for (auto& c : contours) {
    std::vector<DevicePoint> pts;
    pts.reserve(c.size());
    for (auto& pt : c) pts.push_back(scale(pt, scale_));
    p.contours.push_back(std::move(pts));
  }
  p.stroke_width = stroke_width.value * scale_;
  for (auto d : dashes) p.dashes.push_back(d.value * scale_);
  p.content_mask = masks_.back();
  p.color = color.to_rgba();
  p.opacity = opacities_.back();
  scene_.insert(std::move(p));
}

void Window::paint_contours(std::span<const Point<Pixels>> points, std::span<const std::size_t> ends, Hsla color,
                            bool fill, Pixels stroke_width, std::span<const Pixels> dashes) {
  if (masks_.back().bounds.empty() || ends.empty()) return;  // clipped away whole
  Path p;
  p.mode = fill ? Path::Mode::Fill : Path::Mode::Stroke;
  p.contours.reserve(ends.size());
  const float sc = scale_;
  // The bounds made with the copy: the scene would walk every point again for them.
  float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
  std::size_t from = 0;
  for (std::size_t end : ends) {
    std::vector<DevicePoint>& pts = p.contours.emplace_back(end - from);
    DevicePoint* out = pts.data();
    for (; from < end; ++from) {
      const DevicePoint q = scale(points[from], sc);
      *out++ = q;
      l = std::min(l, q.x), t = std::min(t, q.y), r = std::max(r, q.x), b = std::max(b, q.y);
    }
  }
  p.stroke_width = stroke_width.value * scale_;
  p.dashes.reserve(dashes.size());
  for (auto d : dashes) p.dashes.push_back(d.value * scale_);
  p.content_mask = masks_.back();
  p.color = color.to_rgba();
  p.opacity = opacities_.back();
  if (l > r) return;  // no points
  const float pad = fill ? 0 : p.stroke_width / 2;
  const DeviceBounds bounds = DeviceBounds::from_corners({l - pad, t - pad}, {r + pad, b + pad});
  scene_.insert(std::move(p), bounds);
}

LayoutId Window::alone_request_layout(AnyElement& child, App& cx) {
  ++alone_depth_;
  const LayoutId id = child.request_layout(*this, cx);
  --alone_depth_;
  return id;
}

bool Window::alone_prepaint(AnyElement& child, App& cx) {
  const FrameMarks before = frame_marks();
  ++alone_depth_;
  child.prepaint(*this, cx);
  --alone_depth_;
  return frame_marks() == before;
}

std::optional<Window::Band> Window::alone_paint(AnyElement& child, Bounds<Pixels> bounds, App& cx) {
  constexpr float kMargin = 4;
  const DeviceBounds b = scale(bounds, scale_factor());
  const DeviceBounds region = DeviceBounds::from_corners({b.left() - kMargin, b.top() - kMargin}, {b.right() + kMargin, b.bottom() + kMargin});
  const FrameMarks before = frame_marks();
  const Scene::Marks painted = scene_.marks();
  const uint32_t base = scene_.open_band(region);
  ++alone_depth_;
  child.paint(*this, cx);
  --alone_depth_;
  scene_.close_band(region, base);
  if (!(frame_marks() == before) || !scene_.band_holds(painted, region, base)) return std::nullopt;
  return Band{region, base};
}

}  // namespace gui
