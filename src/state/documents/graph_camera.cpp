/*
 * Computes the graph's scale and pan as plain values, with no state kept between calls. fit
 * supplies the base that view_of combines with the user's pan and zoom, and zoom_at and focus_on
 * return a new pair for the next view_of.
 */
#include "state/documents/graph_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace graph_camera {

std::optional<Fit> fit(const std::vector<Vec>& positions, const std::vector<float>& radii, float canvas_w, float canvas_h) {
  if (positions.empty()) return std::nullopt;
  float x0 = std::numeric_limits<float>::max(), y0 = x0;
  float x1 = std::numeric_limits<float>::lowest(), y1 = x1;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const float r = i < radii.size() ? radii[i] : 0.f;
    x0 = std::min(x0, positions[i].x - r), x1 = std::max(x1, positions[i].x + r);
    y0 = std::min(y0, positions[i].y - r), y1 = std::max(y1, positions[i].y + r);
  }
  Fit f;
  f.world_centre = {(x0 + x1) / 2, (y0 + y1) / 2};
  // Leaves 80 pixels free on each side. A box of 400 by 100 on a canvas of 1000 by 560 gives 2.1
  // and 4, so 2.1 wins. The floor of 1 prevents division by zero for a lone node without radius.
  const float sx = (canvas_w - 160) / std::max(x1 - x0, 1.f);
  const float sy = (canvas_h - 160) / std::max(y1 - y0, 1.f);
  f.base_scale = std::clamp(std::min(sx, sy), 0.2f, 4.f);
  return f;
}

float scale_of(float zoom, float base_scale) { return std::clamp(zoom * base_scale, kMinScale, kMaxScale); }

View view_of(const Fit& fit, Vec canvas_centre, Vec pan, float zoom) {
  return {{canvas_centre.x + pan.x, canvas_centre.y + pan.y}, fit.world_centre, scale_of(zoom, fit.base_scale)};
}

PanZoom zoom_at(const View& view, const Fit& fit, Vec canvas_centre, Vec pointer, float factor) {
  const float scale = std::clamp(factor * view.scale, kMinScale, kMaxScale);
  // Taken from the clamped scale, so at a limit the ratio is 1 and the pan stays put. With origin
  // 100, pointer 300 and ratio 2 the new origin is -100.
  const float ratio = scale / view.scale;
  const Vec origin{pointer.x - ratio * (pointer.x - view.screen_origin.x), pointer.y - ratio * (pointer.y - view.screen_origin.y)};
  return {{origin.x - canvas_centre.x, origin.y - canvas_centre.y}, scale / fit.base_scale};
}

PanZoom focus_on(const Fit& fit, Vec point, float zoom, float min_zoom) {
  PanZoom out;
  out.zoom = std::max(zoom, min_zoom);
  const float scale = scale_of(out.zoom, fit.base_scale);
  out.pan = {-(point.x - fit.world_centre.x) * scale, -(point.y - fit.world_centre.y) * scale};
  return out;
}

// Being exponential, opposite deltas cancel out; 5 lines or 500 pixels double the scale.
float wheel_factor(float delta, bool lines) { return std::exp2((lines ? 0.2f : 0.002f) * delta); }

}  // namespace graph_camera
