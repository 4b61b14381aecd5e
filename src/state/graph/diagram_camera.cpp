/*
 * Keeps a diagram's pan and zoom within bounds and works out the sizes for drawing it. Pan is in
 * viewport units and content sizes are unscaled, so content is multiplied by zoom before it is
 * compared with the viewport. Both fit and zoom_by end in clamp_pan, and the adjusted flag set by
 * zoom_by stops later fits from replacing the zoom.
 */
#include "state/graph/diagram_camera.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace diagram_camera {

namespace {

float clamp_axis(float pan, float v, float c, float m) {
  // Content that fits with both margins is centred and the given pan ignored. Otherwise, with a
  // viewport of 400, content of 600 and margin 20, pan stays between -220 and 20.
  if (v >= c + 2 * m) return (v - c) / 2;
  return std::clamp(pan, std::min(v - c - m, m), m);
}

}  // namespace

DiagramCamera clamp_pan(DiagramCamera camera, float viewport_w, float viewport_h, float content_w, float content_h, float margin) {
  camera.pan.x = clamp_axis(camera.pan.x, viewport_w, content_w * camera.zoom, margin);
  camera.pan.y = clamp_axis(camera.pan.y, viewport_h, content_h * camera.zoom, margin);
  return camera;
}

float fit_zoom(float vw, float vh, float cw, float ch, float margin) {
  if (!(cw > 0 && ch > 0)) return 1.0f;
  const float zx = std::max(vw - 2 * margin, 1.f) / cw, zy = std::max(vh - 2 * margin, 1.f) / ch;
  float z = std::isnan(zx) ? zy : std::isnan(zy) ? zx : std::min(zx, zy);
  // Small content is not enlarged past 1, and the lower bound wins over fitting, so very large
  // content can still overflow.
  return std::max(std::min(z, 1.0f), kMinZoom);
}

void fit(DiagramCamera& camera, float cw, float ch, float margin) {
  const Viewport v = *camera.viewport;
  if (!(v.w > 0 && v.h > 0)) return;
  if (!camera.adjusted) {
    camera.pan = {0, 0};
    camera.zoom = fit_zoom(v.w, v.h, cw, ch, margin);
  }
  camera = clamp_pan(camera, v.w, v.h, cw, ch, margin);
}

bool overflows(const DiagramCamera& camera, float zoom, float cw, float ch, float margin) {
  const Viewport v = *camera.viewport;
  // The half unit of slack keeps rounding in a fitted zoom from counting as overflow.
  return cw * zoom + 2 * margin > v.w + 0.5f || ch * zoom + 2 * margin > v.h + 0.5f;
}

void zoom_by(DiagramCamera& camera, Point anchor, float factor, float cw, float ch, float margin) {
  const float z = std::min(kMaxZoom, std::max(kMinZoom, factor * camera.zoom));
  // Taken from the limited zoom, so at a zoom limit the ratio is 1 and the pan does not drift.
  // Doubling the zoom at anchor 100 with pan 20 gives pan -60, leaving the same content point
  // under the anchor until clamping.
  const float ratio = z / camera.zoom;
  camera.pan = {anchor.x - ratio * (anchor.x - camera.pan.x), anchor.y - ratio * (anchor.y - camera.pan.y)};
  camera.zoom = z;
  const Viewport v = *camera.viewport;
  camera = clamp_pan(camera, v.w, v.h, cw, ch, margin);
  camera.adjusted = true;
}

std::uint32_t raster_factor(float s, float zoom, float cw, float ch) {
  // Rounds half of s times zoom up to a power of two, while the size limit below rounds down. With
  // s 2, zoom 3 and a longest side of 1500, q is 4 but sz is 2, so the result is 2.
  const double q = std::exp2(std::ceil(std::log2(std::max(static_cast<double>(s) * zoom * 0.5, 1.0))));
  double big = std::isnan(cw) ? ch : std::isnan(ch) ? cw : std::max(cw, ch);
  big = std::max(std::isnan(big) ? 1.0 : big, 1.0);
  const double sz = std::exp2(std::floor(std::log2(std::max(8192 / (2 * big), 1.0))));
  return static_cast<std::uint32_t>(std::min({q, std::max(sz, 1.0), 8.0}));
}

std::string scale_svg_size(std::string_view svg, std::uint32_t factor) {
  if (factor <= 1) return std::string(svg);
  const auto open = svg.find("<svg");
  if (open == std::string_view::npos) return std::string(svg);
  const auto close = svg.find('>', open);
  if (close == std::string_view::npos) return std::string(svg);
  std::string tag(svg.substr(open, close - open));
  for (std::string_view name : {std::string_view("width"), std::string_view("height")}) {
    // The leading space keeps attributes such as stroke-width from matching.
    const std::string needle = " " + std::string(name) + "=\"";
    const auto at = tag.find(needle);
    if (at == std::string::npos) continue;
    const auto start = at + needle.size();
    const auto end = tag.find('"', start);
    if (end == std::string::npos) continue;
    std::string_view value(tag.data() + start, end - start);
    while (value.size() >= 2 && value.substr(value.size() - 2) == "px") value.remove_suffix(2);
    float v = 0;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // Values with text left after the number, such as "100%", stay unchanged; "120px" at factor 2
    // becomes "240".
    if (ec != std::errc() || ptr != value.data() + value.size()) continue;
    char buf[32];
    auto [out, ec2] = std::to_chars(buf, buf + sizeof buf, v * static_cast<float>(factor));
    if (ec2 != std::errc()) continue;
    tag.replace(start, end - start, std::string(buf, out));
  }
  return std::string(svg.substr(0, open)) + tag + std::string(svg.substr(close));
}

float inline_height(float vw, float cw, float ch) {
  if (!(cw > 0 && ch > 0)) return 96;
  // Shrinks to the width but never enlarges: width 632 and content 1200 by 400 give scale 0.5 and
  // height 232.
  const float h = ch * std::min(std::max(vw - 32, 1.f) / cw, 1.f) + 32;
  return std::round(std::clamp(h, 96.f, 480.f));
}

}  // namespace diagram_camera
