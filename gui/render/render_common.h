#pragma once
// What the GL and the CPU renderers share: the keys and hashes they cache rasterised glyphs, icons
// and path masks under, and the test of a quad that hides everything drawn before it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "gui/scene.h"
#include "gui/text.h"

namespace gui::render_common {

struct GlyphKeyHash {
  size_t operator()(const RenderGlyphParams& p) const noexcept {
    uint32_t a, b;
    std::memcpy(&a, &p.font_size, 4);
    std::memcpy(&b, &p.scale_factor, 4);
    size_t h = (size_t(p.font.value) << 32) ^ p.glyph;
    h ^= size_t(a) * 0x9e3779b97f4a7c15ULL;
    h ^= (size_t(b) << 11) ^ (size_t(p.subpixel_x) << 56) ^ (size_t(p.subpixel_y) << 60) ^ (size_t(p.is_emoji) << 62);
    return h;
  }
};

struct SvgKeyHash {
  size_t operator()(const SvgKey& k) const noexcept {
    return std::hash<std::string_view>{}(k.path.view()) ^ (size_t(k.size.width) << 20) ^
           (size_t(k.size.height) << 40) ^ (size_t(k.quarter_turns) << 60);
  }
};

// A path's shape relative to the pixel of its first point, a 16th of a pixel fine: the same shape
// drawn again in another colour or moved by whole pixels (a pan) has the same key, and its mask,
// made relative to that pixel, is drawn at the returned one. The clip is part of the shape only
// where it cuts it. False for a path without points (nothing to key it by).
using PathKey = std::vector<int64_t>;
struct PathKeyHash {
  size_t operator()(const PathKey& k) const noexcept {
    uint64_t h = 1469598103934665603ull;
    for (int64_t v : k) h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull;
    return size_t(h);
  }
};
inline bool path_key(const Path& p, PathKey& key, Point<int>& anchor) {
  if (p.contours.empty() || p.contours.front().empty()) return false;
  const DevicePoint first = p.contours.front().front();
  const float ax = std::floor(first.x), ay = std::floor(first.y);
  // Rounded half away from zero (as llround, without its call: a frame keys thousands of points).
  auto q = [](float v) {
    const double x = std::clamp(double(v) * 16.0, -1e15, 1e15);
    return static_cast<int64_t>(x + (x >= 0 ? 0.5 : -0.5));
  };
  auto bits = [](float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return int64_t(u);
  };
  key.assign({int64_t(p.mode), int64_t(p.closed), bits(p.stroke_width), bits(p.dash_offset), int64_t(p.dashes.size())});
  for (float d : p.dashes) key.push_back(bits(d));
  float l = first.x, t = first.y, r = first.x, b = first.y;
  for (const auto& c : p.contours) {
    key.push_back(int64_t(c.size()));
    for (const DevicePoint& pt : c) {
      key.push_back(q(pt.x - ax));
      key.push_back(q(pt.y - ay));
      l = std::min(l, pt.x), t = std::min(t, pt.y), r = std::max(r, pt.x), b = std::max(b, pt.y);
    }
  }
  const float grow = p.mode == Path::Mode::Stroke ? p.stroke_width / 2 + 2 : 2;
  const DeviceBounds& clip = p.content_mask.bounds;
  if (l - grow < clip.left() || t - grow < clip.top() || r + grow > clip.right() || b + grow > clip.bottom()) {
    key.push_back(1);
    for (float v : {clip.left() - ax, clip.top() - ay, clip.right() - ax, clip.bottom() - ay}) key.push_back(q(v));
  }
  anchor = {int(ax), int(ay)};
  return true;
}

// A plain opaque quad over the whole `width` × `height` frame (a window's background, or a
// full-window view over another): drawing it is a clear.
inline bool covers_frame(const Quad& q, float width, float height) {
  const DeviceBounds& m = q.content_mask.bounds;
  const Corners<float>& r = q.corner_radii;
  const Edges<float>& b = q.border_widths;
  return q.background.kind == Background::Kind::Solid && q.background.solid.a >= 1 && q.opacity >= 1 &&
         r.top_left <= 0 && r.top_right <= 0 && r.bottom_right <= 0 && r.bottom_left <= 0 && b.top <= 0 &&
         b.right <= 0 && b.bottom <= 0 && b.left <= 0 && q.bounds.left() <= 0 && q.bounds.top() <= 0 &&
         q.bounds.right() >= width && q.bounds.bottom() >= height && m.left() <= 0 && m.top() <= 0 &&
         m.right() >= width && m.bottom() >= height;
}

}  // namespace gui::render_common
