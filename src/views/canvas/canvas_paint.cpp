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

namespace {

float round_away(float v) { return std::round(v); }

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
  // A curve lies inside the box of its points and controls: a path whose box misses the canvas is
  // not flattened (most links are off screen on a large canvas seen close up).
  auto off_screen = [&](const Path& path) {
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = std::numeric_limits<float>::lowest(), y1 = x1;
    auto add = [&](Pt q) { x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y); };
    for (const PathSegment& seg : path) {
      add(seg.p1);
      if (seg.tag == SegmentTag::Quad) add(seg.p2);
    }
    if (x0 > x1) return true;
    const float m = 2 * g;
    return px0 + layer.zoom * x1 < ox - m || py0 + layer.zoom * y1 < oy - m || px0 + layer.zoom * x0 > ox + bw + m ||
           py0 + layer.zoom * y0 > oy + bh + m;
  };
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
        for (const Polyline& dash : dash_path(line, 5 * g, 4 * g)) {
          std::vector<gui::Point<gui::Pixels>> pts;
          pts.reserve(dash.size());
          for (const Pt& q : dash)
            if (pts.empty() || pts.back().x.value != q.x || pts.back().y.value != q.y) pts.push_back({px(q.x), px(q.y)});
          if (pts.size() >= 2) dashes.push_back(std::move(pts));
        }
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
