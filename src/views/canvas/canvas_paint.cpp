#include "views/canvas/canvas_paint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "views/canvas/agent_canvas.h"
#include "views/ui/common.h"

namespace canvas {

using gui::px;

float first_dot(float pan) {
  float g = std::fmod(pan, 20.f);
  if (g < 0) g += 20;
  return g - 10;
}

float snap(float c, float scale, float width) { return (std::round(scale * c - scale * width / 2) + scale * width / 2) / scale; }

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

bool path_off_view(const Path& path, Pt pan, float zoom, float width, float height, float margin) {
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = std::numeric_limits<float>::lowest(), y1 = x1;
  auto add = [&](Pt q) { x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y); };
  for (const PathSegment& seg : path) {
    add(seg.p1);
    if (seg.tag == SegmentTag::Quad) add(seg.p2);
  }
  if (x0 > x1) return true;
  return pan.x + zoom * x1 < -margin || pan.y + zoom * y1 < -margin || pan.x + zoom * x0 > width + margin ||
         pan.y + zoom * y0 > height + margin;
}

namespace {

float round_away(float v) { return std::round(v); }

// The dashes of `line` as dash_path cuts them, written straight into window points, leaving out
// the dashes whose box misses `keep` (a long link seen close up is mostly off screen).
void append_dashes(const Polyline& line, float dash, float gap, const gui::Bounds<gui::Pixels>& keep,
                   std::vector<std::vector<gui::Point<gui::Pixels>>>& out) {
  const float l0 = keep.origin.x.value, t0 = keep.origin.y.value;
  const float r0 = l0 + keep.size.width.value, b0 = t0 + keep.size.height.value;
  std::vector<gui::Point<gui::Pixels>> current;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  auto add = [&](Pt q) {
    if (current.empty()) x0 = x1 = q.x, y0 = y1 = q.y;
    else if (current.back().x.value == q.x && current.back().y.value == q.y) return;
    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    current.push_back({px(q.x), px(q.y)});
  };
  auto finish = [&] {
    if (current.size() >= 2 && !(x1 < l0 || y1 < t0 || x0 > r0 || y0 > b0)) out.push_back(std::move(current));
    current.clear();
  };
  walk_dashes(
      line, dash, gap,
      [&](Pt q) {
        current.clear();
        add(q);
      },
      add, finish);
}

void paint_layer(const LinkLayer& layer, gui::Bounds<gui::Pixels> b, gui::Window& w) {
  const auto& pal = ui::pal();
  const float ox = b.origin.x.value, oy = b.origin.y.value, bw = b.size.width.value, bh = b.size.height.value;
  // Dots.
  const float x0 = first_dot(layer.pan.x), y0 = first_dot(layer.pan.y);
  for (float y = y0; y < bh; y += 20)
    for (float x = x0; x < bw; x += 20)
      w.paint_quad({{px(ox + x - 1), px(oy + y - 1)}, {px(2), px(2)}}, gui::Corners<gui::Pixels>::all(px(1)), pal.line, {}, gui::transparent());
  // Lines, unlit then lit so that the lit ones lie on top.
  const float g = std::max(layer.zoom, 1.f), f = std::max(w.scale_factor(), 1.f);
  const float px0 = ox + round_away(layer.pan.x), py0 = oy + round_away(layer.pan.y);
  // A path that misses the canvas is not flattened (most links are off screen on a large canvas
  // seen close up).
  auto off_screen = [&](const Path& path) { return path_off_view(path, {px0 - ox, py0 - oy}, layer.zoom, bw, bh, 2 * g); };
  auto stroke = [&](const std::vector<Path>& paths, gui::Hsla color) {
    for (const Path& path : paths) {
      if (off_screen(path)) continue;
      for (Polyline& line : flatten_path(path)) {
        // Lines wholly outside the canvas paint nothing: skip them before cutting their dashes.
        float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = std::numeric_limits<float>::lowest(), y1 = x1;
        for (Pt& q : line) {
          q = {snap(px0 + layer.zoom * q.x, f, g), snap(py0 + layer.zoom * q.y, f, g)};
          x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
        }
        if (x1 < ox - g || y1 < oy - g || x0 > ox + bw + g || y0 > oy + bh + g) continue;
        // The dashes of a line are the contours of one path: one primitive, not one a dash.
        std::vector<std::vector<gui::Point<gui::Pixels>>> dashes;
        append_dashes(line, 5 * g, 4 * g, {{px(ox - g), px(oy - g)}, {px(bw + 2 * g), px(bh + 2 * g)}}, dashes);
        if (!dashes.empty()) w.paint_path(std::move(dashes), color, false, px(g));
      }
    }
  };
  stroke(layer.unlit, pal.fg_faint);
  stroke(layer.lit, pal.accent);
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

}  // namespace

gui::AnyElement link_layer(LinkLayer layer, std::shared_ptr<gui::Bounds<gui::Pixels>> viewport, gui::WeakEntity<AgentCanvas> canvas) {
  auto shared = std::make_shared<LinkLayer>(std::move(layer));
  return gui::AnyElement(gui::canvas(
                             [viewport, canvas](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) {
                               if (*viewport == b) return;
                               *viewport = b;
                               // The first layout with data fits; any change of size redraws.
                               w.on_next_frame([canvas](gui::Window&, gui::App& a) {
                                 canvas.update(a, [](AgentCanvas& c, gui::Context<AgentCanvas>& cx) {
                                   if (!c.fitted() && !c.items().empty()) c.fit_to_window(cx);
                                   cx.notify();
                                 });
                               });
                             },
                             [shared](gui::Bounds<gui::Pixels> b, gui::Window& w, gui::App&) { paint_layer(*shared, b, w); })
                             .absolute()
                             .inset(px(0)));
}

}  // namespace canvas
