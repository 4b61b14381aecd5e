#pragma once
// The pan and zoom of a diagram view, without drawing: the camera record, the clamp that keeps the
// diagram in its viewport, the fit, the zoom around a point and the SVG scaling that keeps the
// raster sharp when zoomed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace diagram_camera {

struct Point {
  float x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// The viewport element's last laid-out bounds in window coordinates; zero until the first layout.
struct Viewport {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Viewport&) const = default;
};

enum class DragState : std::uint8_t { Idle, Pressed, Dragging };

inline constexpr float kMinZoom = 0.1f;
inline constexpr float kMaxZoom = 8.0f;

struct DiagramCamera {
  Point pan;  // the diagram's top-left corner relative to the viewport's
  float zoom = 1.0f;
  bool adjusted = false;  // false: fitted anew on every render
  std::shared_ptr<Viewport> viewport = std::make_shared<Viewport>();
  Point drag_origin, drag_pan;
  float drag_zoom = 1.0f;
  DragState drag_state = DragState::Idle;
};

// The gap kept around the diagram, 16 px at 100 %; the caller passes it grown with the interface
// zoom, as the viewport and the drawing are, so that a fitted drawing keeps its size at every zoom.
inline constexpr float kMargin = 16.0f;

// Centres the content on an axis where it fits with two margins to spare, else keeps at most one
// margin's gap at either edge.
DiagramCamera clamp_pan(DiagramCamera camera, float viewport_w, float viewport_h, float content_w, float content_h,
                        float margin = kMargin);
// The zoom that fits the content inside the margins, never above natural size; 1 when unknown.
float fit_zoom(float viewport_w, float viewport_h, float content_w, float content_h, float margin = kMargin);
// Fits (unless adjusted) and clamps, when the viewport has been measured.
void fit(DiagramCamera& camera, float content_w, float content_h, float margin = kMargin);
bool overflows(const DiagramCamera& camera, float zoom, float content_w, float content_h, float margin = kMargin);
// Zooms by `factor` around `anchor` (viewport-relative), clamps, and marks the camera adjusted.
void zoom_by(DiagramCamera& camera, Point anchor, float factor, float content_w, float content_h, float margin = kMargin);
// The power of two (1, 2, 4 or 8) the SVG is rasterised at for a display scale and zoom.
std::uint32_t raster_factor(float display_scale, float zoom, float content_w, float content_h);
// The opening tag's width and height attributes multiplied by `factor`, without a unit.
std::string scale_svg_size(std::string_view svg, std::uint32_t factor);
// The inline viewport's height for its measured width: the fitted diagram plus margins, 96 to 480.
float inline_height(float viewport_w, float content_w, float content_h);

}  // namespace diagram_camera
