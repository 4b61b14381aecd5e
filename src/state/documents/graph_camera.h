#pragma once
// The documents graph's camera: a fit computed once from the laid-out nodes, the user's pan and
// zoom on top of it, and the screen mapping that painting and the pointer share.
#include <cstddef>
#include <optional>
#include <vector>

namespace graph_camera {

struct Vec {
  float x = 0, y = 0;
  bool operator==(const Vec&) const = default;
};

// The scale that shows the whole layout and the world point at the canvas centre.
struct Fit {
  float base_scale = 1;
  Vec world_centre;
  bool operator==(const Fit&) const = default;
};

// Where the world centre lands on screen and at what scale, for one paint.
struct View {
  Vec screen_origin;  // canvas centre + pan
  Vec world_centre;
  float scale = 1;
  Vec to_screen(Vec p) const { return {(p.x - world_centre.x) * scale + screen_origin.x, (p.y - world_centre.y) * scale + screen_origin.y}; }
};

inline constexpr float kMinScale = 0.05f;
inline constexpr float kMaxScale = 20.f;

// The box of the nodes grown by their radii (no nodes: (-1, -1) to (1, 1)), its centre, and the
// scale min((canvas - 160) / box) clamped to [0.2, 4]. None without nodes: the fit waits for them.
std::optional<Fit> fit(const std::vector<Vec>& positions, const std::vector<float>& radii, float canvas_w, float canvas_h);

// The scale of a paint: zoom times the base scale, clamped to [0.05, 20].
float scale_of(float zoom, float base_scale);

View view_of(const Fit& fit, Vec canvas_centre, Vec pan, float zoom);

struct PanZoom {
  Vec pan;
  float zoom = 1;
};
// A wheel step: the scale multiplied by `factor` within [0.05, 20], the world point under
// `pointer` kept in place.
PanZoom zoom_at(const View& view, const Fit& fit, Vec canvas_centre, Vec pointer, float factor);
// Brings a world point to the canvas centre at a zoom of at least `min_zoom`.
PanZoom focus_on(const Fit& fit, Vec point, float zoom, float min_zoom);

// 2 ^ (k × delta), k = 0.2 for a delta in lines and 0.002 for one in pixels.
float wheel_factor(float delta, bool lines);

}  // namespace graph_camera
