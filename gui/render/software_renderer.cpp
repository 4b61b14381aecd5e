#include "gui/render/software_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "gui/render/render_common.h"
#include "gui/render/path_raster.h"

namespace gui {

namespace {

using render_common::GlyphKeyHash;
using render_common::SvgKeyHash;

// A bitmap a sprite samples: coverage (one byte) or premultiplied RGBA (four).
struct Tile {
  int width = 0, height = 0;
  bool rgba = false;
  bool clamp = false;  // images repeat their edge texels (an atlas tile has nothing around it)
  std::vector<uint8_t> bytes;
};

// Premultiplied colour in 0..1.
struct Color4 {
  float r = 0, g = 0, b = 0, a = 0;
};
Color4 premul(Rgba c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }
Color4 scaled(Color4 c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
Color4 mix(Color4 a, Color4 b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline uint32_t to_u8(float v) {
  v = v <= 0 ? 0 : v >= 1 ? 1 : v;
  return uint32_t(v * 255.0f + 0.5f);
}
inline uint32_t pack(Color4 c) { return (to_u8(c.a) << 24) | (to_u8(c.r) << 16) | (to_u8(c.g) << 8) | to_u8(c.b); }

// dst = src + dst × (1 − src alpha), on premultiplied 8-bit channels (the GL blend of the renderer).
// The product is rounded down, so that a channel never passes 255 (a premultiplied channel is at
// most its alpha): the four add without carries.
inline uint32_t over(uint32_t src, uint32_t dst) {
  const uint32_t k = 255 - (src >> 24);
  // x / 255 rounded down is (x + 1 + x / 256) / 256 for every product of two bytes.
  uint32_t rb = (dst & 0x00FF00FFu) * k;
  rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((dst >> 8) & 0x00FF00FFu) * k;
  ag = (ag + 0x00010001u + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return src + (rb | ag);
}

// A packed premultiplied colour times c / 255, each channel rounded to the nearest: what a pixel
// covered c / 255 by a path gets. A channel stays at most its alpha, as `over` needs.
inline uint32_t times_coverage(uint32_t src, uint32_t c) {
  uint32_t rb = (src & 0x00FF00FFu) * c + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((src >> 8) & 0x00FF00FFu) * c + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// `src` over each pixel of [begin, end). Runs of one colour underneath (a background) are
// blended once.
void over_span(uint32_t* begin, uint32_t* end, uint32_t src) {
  if ((src >> 24) == 255) {
    std::fill(begin, end, src);
    return;
  }
  uint32_t under = 0, result = over(src, 0);
  for (uint32_t* p = begin; p < end; ++p) {
    if (*p != under) under = *p, result = over(src, under);
    *p = result;
  }
}

float rounded_sdf(float px, float py, float cx, float cy, float hx, float hy, const Corners<float>& radii) {
  const float qx = px - cx, qy = py - cy;
  float r = qx < 0 ? (qy < 0 ? radii.top_left : radii.bottom_left) : (qy < 0 ? radii.top_right : radii.bottom_right);
  r = std::min(r, std::min(hx, hy));
  const float dx = std::abs(qx) - hx + r, dy = std::abs(qy) - hy + r;
  const float mx = std::max(dx, 0.0f), my = std::max(dy, 0.0f);
  return std::min(std::max(dx, dy), 0.0f) + std::sqrt(mx * mx + my * my) - r;
}

// Pixel columns and rows whose centres lie inside a mask: [x0, x1) × [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};
PixelRect centres_within(float left, float top, float right, float bottom) {
  PixelRect r;
  r.x0 = int(std::ceil(left - 0.5f));
  r.y0 = int(std::ceil(top - 0.5f));
  r.x1 = int(std::floor(right - 0.5f)) + 1;
  r.y1 = int(std::floor(bottom - 0.5f)) + 1;
  return r;
}
PixelRect intersect(PixelRect a, PixelRect b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
// The pixels a primitive may touch: its extent cut to its content mask and to the band of rows.
PixelRect pixels_of(float left, float top, float right, float bottom, const ContentMask& mask, int y_begin, int y_end,
                    int x_begin, int x_end) {
  const DeviceBounds& m = mask.bounds;
  PixelRect r = intersect(centres_within(left, top, right, bottom), centres_within(m.left(), m.top(), m.right(), m.bottom()));
  return intersect(r, {x_begin, y_begin, x_end, y_end});
}

float erf_approx(float x) {
  const float s = x < 0 ? -1.0f : 1.0f, a = std::abs(x);
  float t = 1.0f + (0.278393f + (0.230389f + 0.078108f * (a * a)) * a) * a;
  t *= t;
  return s - s / (t * t);
}
float gaussian(float x, float sigma) { return std::exp(-(x * x) / (2.0f * sigma * sigma)) / (2.50662827f * sigma); }
float blur_along_x(float x, float y, float sigma, float corner, float hx, float hy) {
  const float delta = std::min(hy - corner - std::abs(y), 0.0f);
  const float curved = hx - corner + std::sqrt(std::max(0.0f, corner * corner - delta * delta));
  const float k = 0.70710678f / sigma;
  return 0.5f * (erf_approx((x + curved) * k) - erf_approx((x - curved) * k));
}

}  // namespace

using render_common::PathKey;
using render_common::PathKeyHash;
struct CachedPath {
  std::shared_ptr<const PathSpans> mask;  // bounds relative to the anchor
  uint64_t frame = 0;
};

struct SoftwareRenderer::Impl {
  // Path masks of earlier frames, so that a frame that only recolours its paths (a hover that
  // dims the rest of a graph) or pans them does not stroke them all again.
  static constexpr size_t kPathCacheBytes = 64u << 20;
  std::unordered_map<PathKey, CachedPath, PathKeyHash> paths;
  size_t path_bytes = 0, rasterized = 0;
  uint64_t frame = 0;
  std::unordered_map<RenderGlyphParams, std::optional<Tile>, GlyphKeyHash> glyphs;
  std::unordered_map<SvgKey, std::optional<Tile>, SvgKeyHash> svgs;

  uint32_t* px = nullptr;
  int width = 0, height = 0;
  int x_begin = 0, x_end = 0;  // the columns drawn (a damaged rectangle's, or all)

  uint32_t* row(int y) { return px + size_t(y) * size_t(width); }
  void blend(int x, int y, Color4 c) {
    if (c.a <= 0 && c.r <= 0 && c.g <= 0 && c.b <= 0) return;
    uint32_t& d = row(y)[x];
    d = over(pack(c), d);
  }

  // ---- quads ----
  // A linear gradient's axis, worked out once per quad: the colour at a point follows its
  // position along the axis.
  struct GradientAxis {
    float dx = 0, dy = 0, inv_len = 0, cx = 0, cy = 0;
  };
  static GradientAxis gradient_axis(const Quad& q) {
    const float angle = q.background.angle * 3.14159265f / 180.0f;
    GradientAxis a;
    a.dx = std::sin(angle);
    a.dy = -std::cos(angle);
    const float w = q.bounds.size.width, h = q.bounds.size.height;
    a.inv_len = 1.0f / std::max(std::abs(w * a.dx) + std::abs(h * a.dy), 1e-4f);
    a.cx = q.bounds.origin.x + w * 0.5f;
    a.cy = q.bounds.origin.y + h * 0.5f;
    return a;
  }
  static Color4 gradient_at(const Quad& q, const GradientAxis& a, float x, float y) {
    const Background& bg = q.background;
    const float t = ((x - a.cx) * a.dx + (y - a.cy) * a.dy) * a.inv_len + 0.5f;
    const int n = bg.stop_count;
    auto stop = [&](int i) { return bg.stops[size_t(std::min(i, n - 1))]; };
    if (n <= 1 || t <= stop(0).position) return premul(stop(0).color);
    for (int i = 1; i < 4 && i < n; ++i) {
      if (t <= stop(i).position) {
        const float f = (t - stop(i - 1).position) / std::max(stop(i).position - stop(i - 1).position, 1e-5f);
        // The program mixes straight colours and premultiplies after.
        Rgba a0 = stop(i - 1).color, b0 = stop(i).color;
        const float k = std::clamp(f, 0.0f, 1.0f);
        return premul({a0.r + (b0.r - a0.r) * k, a0.g + (b0.g - a0.g) * k, a0.b + (b0.b - a0.b) * k, a0.a + (b0.a - a0.a) * k});
      }
    }
    return premul(stop(n - 1).color);
  }
  static Color4 gradient(const Quad& q, float x, float y) { return gradient_at(q, gradient_axis(q), x, y); }

  static bool has_gradient(const Quad& q) {
    return q.background.kind == Background::Kind::LinearGradient && q.background.stop_count > 0;
  }

  // The quad's colour at a pixel centre, as the quad program computes it.
  static Color4 quad_at(const Quad& q, float x, float y) {
    const float hx = q.bounds.size.width * 0.5f, hy = q.bounds.size.height * 0.5f;
    const float cx = q.bounds.origin.x + hx, cy = q.bounds.origin.y + hy;
    const float outer = std::clamp(0.5f - rounded_sdf(x, y, cx, cy, hx, hy, q.corner_radii), 0.0f, 1.0f);
    if (outer <= 0) return {};
    const Color4 bg = has_gradient(q) ? gradient(q, x, y) : premul(q.background.solid);
    Color4 color = bg;
    const Edges<float>& b = q.border_widths;
    if (b.top + b.right + b.bottom + b.left > 0) {
      // A side without a border reaches past the edge, so that the edge's partly covered pixels
      // (bounds off the pixel grid) are the fill's, not a faint border there.
      const float tlx = q.bounds.origin.x + (b.left > 0 ? b.left : -1.0f), tly = q.bounds.origin.y + (b.top > 0 ? b.top : -1.0f);
      const float brx = q.bounds.right() - (b.right > 0 ? b.right : -1.0f), bry = q.bounds.bottom() - (b.bottom > 0 ? b.bottom : -1.0f);
      const float ihx = std::max((brx - tlx) * 0.5f, 0.0f), ihy = std::max((bry - tly) * 0.5f, 0.0f);
      const Corners<float>& r = q.corner_radii;
      Corners<float> ir;
      ir.top_left = std::max(r.top_left - std::max(b.left, b.top), 0.0f);
      ir.top_right = std::max(r.top_right - std::max(b.right, b.top), 0.0f);
      ir.bottom_right = std::max(r.bottom_right - std::max(b.right, b.bottom), 0.0f);
      ir.bottom_left = std::max(r.bottom_left - std::max(b.left, b.bottom), 0.0f);
      const float inner = (ihx <= 0 || ihy <= 0)
                              ? 0.0f
                              : std::clamp(0.5f - rounded_sdf(x, y, tlx + ihx, tly + ihy, ihx, ihy, ir), 0.0f, 1.0f);
      const float dt = b.top > 0 ? (y - q.bounds.origin.y) / b.top : 1e9f;
      const float dr = b.right > 0 ? (q.bounds.right() - x) / b.right : 1e9f;
      const float db = b.bottom > 0 ? (q.bounds.bottom() - y) / b.bottom : 1e9f;
      const float dl = b.left > 0 ? (x - q.bounds.origin.x) / b.left : 1e9f;
      Rgba bc = q.border_colors.top;
      float m = dt;
      if (dr < m) m = dr, bc = q.border_colors.right;
      if (db < m) m = db, bc = q.border_colors.bottom;
      if (dl < m) m = dl, bc = q.border_colors.left;
      color = mix(premul(bc), bg, inner);
    }
    return scaled(color, outer * q.opacity);
  }

  void draw_quad(const Quad& q, int y_begin, int y_end) {
    const DeviceBounds& b = q.bounds;
    // The program covers the bounds and one pixel around them.
    PixelRect r = pixels_of(b.left() - 1, b.top() - 1, b.right() + 1, b.bottom() + 1, q.content_mask, y_begin, y_end, x_begin, x_end);
    if (r.empty()) return;
    const Edges<float>& bw = q.border_widths;
    const Corners<float>& cr = q.corner_radii;
    const float top_reach = std::max({cr.top_left, cr.top_right, bw.top}) + 1.0f;
    const float bottom_reach = std::max({cr.bottom_left, cr.bottom_right, bw.bottom}) + 1.0f;
    const bool gradient_fill = has_gradient(q);
    const GradientAxis axis = gradient_fill ? gradient_axis(q) : GradientAxis{};
    const uint32_t solid = gradient_fill ? 0 : pack(scaled(premul(q.background.solid), q.opacity));
    const bool opaque = !gradient_fill && (solid >> 24) == 255;
    const float left_reach = std::max({cr.top_left, cr.bottom_left, bw.left}) + 1.0f;
    const float right_reach = std::max({cr.top_right, cr.bottom_right, bw.right}) + 1.0f;
    // With side borders alone, an edge row's colour takes the nearer side's border colour.
    const bool row_constant = (!gradient_fill || std::abs(axis.dx) < 1e-6f) &&
                              (bw.top > 0 || bw.bottom > 0 || (bw.left <= 0 && bw.right <= 0));
    for (int y = r.y0; y < r.y1; ++y) {
      const float yc = float(y) + 0.5f;
      uint32_t* line = row(y);
      // Rows clear of the corners and of the top and bottom borders are the background between
      // the left and right edge bands.
      int s0 = r.x1, s1 = r.x1;
      if (yc >= b.top() + top_reach && yc <= b.bottom() - bottom_reach) {
        s0 = std::max(r.x0, int(std::ceil(b.left() + bw.left + 1.0f)));
        s1 = std::min(r.x1, int(std::floor(b.right() - bw.right - 1.0f)));
        if (s1 <= s0) s0 = s1 = r.x1;
      } else if (row_constant) {
        // A corner or border row: away from the sides (past the corners, and farther from each
        // side, in its border's widths, than from the top or bottom in theirs, so that the same
        // border colour is chosen) a pixel's colour depends on the row alone.
        const float dt = bw.top > 0 ? (yc - b.top()) / bw.top : 1e9f;
        const float db = bw.bottom > 0 ? (b.bottom() - yc) / bw.bottom : 1e9f;
        const float m = std::min(dt, db);
        float lo = b.left() + left_reach, hi = b.right() - right_reach;
        if (bw.left > 0) lo = std::max(lo, b.left() + m * bw.left);
        if (bw.right > 0) hi = std::min(hi, b.right() - m * bw.right);
        const int m0 = std::max(r.x0, int(std::floor(lo)) + 1), m1 = std::min(r.x1, int(std::ceil(hi)) - 1);
        if (m0 < m1) {
          for (int x = r.x0; x < m0; ++x) blend(x, y, quad_at(q, float(x) + 0.5f, yc));
          const Color4 c = quad_at(q, float(m0) + 0.5f, yc);
          if (c.a > 0 || c.r > 0 || c.g > 0 || c.b > 0) over_span(line + m0, line + m1, pack(c));
          for (int x = m1; x < r.x1; ++x) blend(x, y, quad_at(q, float(x) + 0.5f, yc));
          continue;
        }
      }
      for (int x = r.x0; x < s0; ++x) blend(x, y, quad_at(q, float(x) + 0.5f, yc));
      if (s0 < s1) {
        if (gradient_fill && std::abs(axis.dx) < 1e-6f) {
          // A vertical gradient has one colour a row.
          const uint32_t c = pack(scaled(gradient_at(q, axis, float(s0) + 0.5f, yc), q.opacity));
          if (c) over_span(line + s0, line + s1, c);
        } else if (gradient_fill) {
          for (int x = s0; x < s1; ++x) line[x] = over(pack(scaled(gradient_at(q, axis, float(x) + 0.5f, yc), q.opacity)), line[x]);
        } else if (opaque) {
          std::fill(line + s0, line + s1, solid);
        } else if (solid) {
          over_span(line + s0, line + s1, solid);
        }
      }
      for (int x = std::max(s1, r.x0); x < r.x1; ++x)
        if (x >= s1) blend(x, y, quad_at(q, float(x) + 0.5f, yc));
    }
  }

  // ---- shadows ----
  void draw_shadow(const Shadow& s, int y_begin, int y_end) {
    const float margin = s.blur_radius * 1.5f + 1.0f;
    const DeviceBounds& b = s.bounds;
    PixelRect r = pixels_of(b.left() - margin, b.top() - margin, b.right() + margin, b.bottom() + margin, s.content_mask,
                            y_begin, y_end, x_begin, x_end);
    if (r.empty()) return;
    const float hx = b.size.width * 0.5f, hy = b.size.height * 0.5f;
    const float cx = b.origin.x + hx, cy = b.origin.y + hy;
    const float sigma = s.blur_radius * 0.5f;
    const Color4 color = scaled(premul(s.color), s.opacity);
    if (sigma < 0.05f) {
      for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
          const float a = std::clamp(0.5f - rounded_sdf(float(x) + 0.5f, float(y) + 0.5f, cx, cy, hx, hy, s.corner_radii), 0.0f, 1.0f);
          if (a > 0) blend(x, y, scaled(color, a));
        }
      return;
    }
    const float max_corner = std::min(std::max({s.corner_radii.top_left, s.corner_radii.top_right,
                                                s.corner_radii.bottom_left, s.corner_radii.bottom_right}),
                                      std::min(hx, hy));
    // Along rows whose samples all stay on the straight sides, the blur is a product of a profile
    // across and one along: the profile across is computed once.
    std::vector<float> across(size_t(r.x1 - r.x0), -1.0f);
    for (int y = r.y0; y < r.y1; ++y) {
      const float qy = float(y) + 0.5f - cy;
      const float low = qy - hy, high = qy + hy;
      const float start = std::clamp(-3.0f * sigma, low, high), end = std::clamp(3.0f * sigma, low, high);
      const float step = (end - start) / 4.0f;
      float ys[4], weights[4];
      bool straight = true;
      for (int i = 0; i < 4; ++i) {
        ys[i] = start + step * (float(i) + 0.5f);
        weights[i] = gaussian(ys[i], sigma) * step;
        if (hy - max_corner - std::abs(qy - ys[i]) < 0) straight = false;
      }
      if (straight) {
        float along = 0;
        for (float w : weights) along += w;
        for (int x = r.x0; x < r.x1; ++x) {
          float& a = across[size_t(x - r.x0)];
          if (a < 0) a = blur_along_x(float(x) + 0.5f - cx, 0.0f, sigma, 0.0f, hx, hy);
          const float alpha = a * along;
          if (alpha > 0) blend(x, y, scaled(color, alpha));
        }
        continue;
      }
      for (int x = r.x0; x < r.x1; ++x) {
        const float qx = float(x) + 0.5f - cx;
        float corner = qx < 0 ? (qy < 0 ? s.corner_radii.top_left : s.corner_radii.bottom_left)
                              : (qy < 0 ? s.corner_radii.top_right : s.corner_radii.bottom_right);
        corner = std::min(corner, std::min(hx, hy));
        float alpha = 0;
        for (int i = 0; i < 4; ++i) alpha += blur_along_x(qx, qy - ys[i], sigma, corner, hx, hy) * weights[i];
        if (alpha > 0) blend(x, y, scaled(color, alpha));
      }
    }
  }

  // ---- underlines ----
  void draw_underline(const Underline& u, int y_begin, int y_end) {
    const DeviceBounds& b = u.bounds;
    const float pad = u.wavy ? b.size.height * 1.5f + 1.0f : 1.0f;
    PixelRect r = pixels_of(b.left(), b.top() - pad, b.right(), b.bottom() + pad, u.content_mask, y_begin, y_end, x_begin, x_end);
    const float thickness = std::max(b.size.height, 1e-3f);
    const float mid = b.origin.y + b.size.height * 0.5f;
    const Color4 color = scaled(premul(u.color), u.opacity);
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) {
        const float xc = float(x) + 0.5f, yc = float(y) + 0.5f;
        float alpha;
        if (u.wavy) {
          const float period = std::max(thickness * 6.0f, 4.0f), amp = thickness * 1.2f, k = 6.2831853f / period;
          const float t = xc - b.origin.x;
          const float wave = mid + amp * std::sin(k * t), slope = amp * k * std::cos(k * t);
          const float d = std::abs(yc - wave) / std::sqrt(1.0f + slope * slope);
          alpha = std::clamp(thickness * 0.5f + 0.5f - d, 0.0f, 1.0f);
        } else {
          alpha = std::clamp(thickness * 0.5f + 0.5f - std::abs(yc - mid), 0.0f, 1.0f) * std::min(1.0f, thickness + 0.25f);
        }
        if (alpha > 0) blend(x, y, scaled(color, alpha));
      }
  }

  // ---- sprites ----
  // Bilinear sample of a tile at texel coordinates (u, v) of texel centres; outside it, zero or
  // (clamped) the nearest edge texel.
  static void sample(const Tile& t, float u, float v, float out[4]) {
    const int iu = int(std::floor(u)), iv = int(std::floor(v));
    const float fu = u - float(iu), fv = v - float(iv);
    const int channels = t.rgba ? 4 : 1;
    for (int c = 0; c < channels; ++c) out[c] = 0;
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) {
        int tx = iu + dx, ty = iv + dy;
        if (t.clamp) {
          tx = std::clamp(tx, 0, t.width - 1);
          ty = std::clamp(ty, 0, t.height - 1);
        } else if (tx < 0 || ty < 0 || tx >= t.width || ty >= t.height) {
          continue;
        }
        const float w = (dx ? fu : 1 - fu) * (dy ? fv : 1 - fv);
        if (w <= 0) continue;
        const uint8_t* p = &t.bytes[(size_t(ty) * size_t(t.width) + size_t(tx)) * size_t(channels)];
        for (int c = 0; c < channels; ++c) out[c] += w * float(p[c]) / 255.0f;
      }
  }

  void draw_mono(const DeviceBounds& b, const ContentMask& mask, Rgba tint, float opacity, const Tile& t, int y_begin,
                 int y_end) {
    PixelRect r = pixels_of(b.left(), b.top(), b.right(), b.bottom(), mask, y_begin, y_end, x_begin, x_end);
    if (r.empty() || b.size.width <= 0 || b.size.height <= 0) return;
    const Color4 color = scaled(premul(tint), opacity);
    const float su = float(t.width) / b.size.width, sv = float(t.height) / b.size.height;
    // A tile placed on whole pixels at its own size is read texel for texel.
    const bool exact = su == 1.0f && sv == 1.0f && b.origin.x == std::floor(b.origin.x) && b.origin.y == std::floor(b.origin.y);
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) {
        float cov;
        if (exact) {
          cov = float(t.bytes[size_t(y - int(b.origin.y)) * size_t(t.width) + size_t(x - int(b.origin.x))]) / 255.0f;
        } else {
          float s[4];
          sample(t, (float(x) + 0.5f - b.origin.x) * su - 0.5f, (float(y) + 0.5f - b.origin.y) * sv - 0.5f, s);
          cov = s[0];
        }
        if (cov > 0) blend(x, y, scaled(color, cov));
      }
  }

  void draw_poly(const PolychromeSprite& s, const Tile& t, int y_begin, int y_end) {
    const DeviceBounds& b = s.bounds;
    PixelRect r = pixels_of(b.left(), b.top(), b.right(), b.bottom(), s.content_mask, y_begin, y_end, x_begin, x_end);
    if (r.empty() || b.size.width <= 0 || b.size.height <= 0) return;
    const float su = float(t.width) / b.size.width, sv = float(t.height) / b.size.height;
    const Corners<float>& cr = s.corner_radii;
    const bool rounded = cr.top_left + cr.top_right + cr.bottom_right + cr.bottom_left > 0;
    const float hx = b.size.width * 0.5f, hy = b.size.height * 0.5f;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) {
        const float xc = float(x) + 0.5f, yc = float(y) + 0.5f;
        float c[4];
        sample(t, (xc - b.origin.x) * su - 0.5f, (yc - b.origin.y) * sv - 0.5f, c);
        if (s.grayscale) c[0] = c[1] = c[2] = c[0] * 0.2126f + c[1] * 0.7152f + c[2] * 0.0722f;
        float k = s.opacity;
        if (rounded) k *= std::clamp(0.5f - rounded_sdf(xc, yc, b.origin.x + hx, b.origin.y + hy, hx, hy, cr), 0.0f, 1.0f);
        if (k > 0) blend(x, y, {c[0] * k, c[1] * k, c[2] * k, c[3] * k});
      }
  }

  // `m` drawn with its bounds moved by `at`.
  void draw_path(const Path& p, const PathSpans& m, Point<int> at, int y_begin, int y_end) {
    if (m.bounds.size.width <= 0 || m.bounds.size.height <= 0) return;
    const int ox = m.bounds.origin.x + at.x, oy = m.bounds.origin.y + at.y;
    const DeviceBounds b{{float(ox), float(oy)}, {float(m.bounds.size.width), float(m.bounds.size.height)}};
    PixelRect r = pixels_of(b.left(), b.top(), b.right(), b.bottom(), p.content_mask, y_begin, y_end, x_begin, x_end);
    // The colour packed once; each pixel scales it by its coverage in integers (a dimmed graph's
    // thousands of links blend millions of pixels a frame).
    const uint32_t src = pack(scaled(premul(p.color), p.opacity));
    if (src == 0) return;
    for (int y = r.y0; y < r.y1; ++y) {
      uint32_t* const line = row(y);
      for (uint32_t k = m.row_first[size_t(y - oy)]; k < m.row_first[size_t(y - oy) + 1]; ++k) {
        const PathSpans::Run& run = m.runs[k];
        const int x0 = std::max(r.x0, ox + run.x0), x1 = std::min(r.x1, ox + run.x1);
        const uint8_t* cov = m.coverage.data() + run.offset;
        const int first = ox + run.x0;
        for (int x = x0; x < x1; ++x)
          if (const uint32_t c = cov[x - first]) line[x] = over(times_coverage(src, c), line[x]);
      }
    }
  }

  struct PlacedMask {
    std::shared_ptr<const PathSpans> mask;
    Point<int> at;
  };
  PathKey scratch_key;  // the last path's, its storage kept for the next
  PlacedMask path_mask(const Path& p) {
    Point<int> at;
    PathKey& key = scratch_key;
    if (!render_common::path_key(p, key, at)) return {std::make_shared<PathSpans>(rasterize_path_spans(p, p.content_mask.bounds)), {}};
    const DeviceBounds& clip = p.content_mask.bounds;
    auto it = paths.find(key);
    if (it == paths.end()) {
      it = paths.emplace(key, CachedPath{}).first;
      auto mask = std::make_shared<PathSpans>(rasterize_path_spans(p, clip));
      mask->bounds.origin.x -= at.x;
      mask->bounds.origin.y -= at.y;
      path_bytes += mask->coverage.size() + it->first.size() * sizeof(int64_t);
      ++rasterized;
      it->second.mask = std::move(mask);
    }
    it->second.frame = frame;
    return {it->second.mask, at};
  }

};

SoftwareRenderer::SoftwareRenderer(TextSystem& text_system) : text_system_(text_system), impl_(std::make_unique<Impl>()) {}
SoftwareRenderer::~SoftwareRenderer() = default;

std::size_t SoftwareRenderer::paths_rasterized() const { return impl_->rasterized; }

void SoftwareRenderer::draw(const Scene& scene, Size<int> size, Rgba clear, std::vector<uint32_t>& pixels) {
  if (size.width <= 0 || size.height <= 0) {
    pixels.clear();
    return;
  }
  pixels.resize(size_t(size.width) * size_t(size.height));
  draw(scene, size, clear, pixels.data());
}

void SoftwareRenderer::draw(const Scene& scene, Size<int> size, Rgba clear, uint32_t* pixels) {
  draw_regions(scene, size, clear, pixels, render::Damage{});
}

render::Damage SoftwareRenderer::draw(const Scene& scene, Size<int> size, Rgba clear, uint32_t* pixels,
                                      render::DamageTracker& tracker) {
  if (size.width <= 0 || size.height <= 0) return {};
  render::Damage damage = tracker.next(scene, size);
  if (!damage.none()) draw_regions(scene, size, clear, pixels, damage);
  return damage;
}

void SoftwareRenderer::draw_regions(const Scene& scene, Size<int> size, Rgba clear, uint32_t* pixels,
                                    const render::Damage& damage) {
  Impl& im = *impl_;
  if (size.width <= 0 || size.height <= 0) return;
  im.px = pixels;
  im.width = size.width;
  im.height = size.height;

  // Bitmaps first, on this thread (the text system and the icon rasteriser are not shared
  // across threads); then the rows are drawn in bands, each band on a thread of its own.
  auto glyph_tile = [&](const RenderGlyphParams& params) -> const Tile* {
    auto it = im.glyphs.find(params);
    if (it == im.glyphs.end()) {
      std::optional<Tile> tile;
      GlyphBitmap bm;
      if (text_system_.rasterize_glyph(params, bm) && bm.size.width > 0 && bm.size.height > 0) {
        Tile t;
        t.width = bm.size.width;
        t.height = bm.size.height;
        t.rgba = bm.color;
        t.bytes = std::move(bm.bytes);
        if (t.rgba)
          for (size_t i = 0; i + 3 < t.bytes.size(); i += 4) {
            const unsigned a = t.bytes[i + 3];
            for (int c = 0; c < 3; ++c) t.bytes[i + size_t(c)] = uint8_t((t.bytes[i + size_t(c)] * a + 127) / 255);
          }
        tile = std::move(t);
      }
      it = im.glyphs.emplace(params, std::move(tile)).first;
    }
    return it->second ? &*it->second : nullptr;
  };
  auto svg_tile = [&](const SvgKey& key) -> const Tile* {
    auto it = im.svgs.find(key);
    if (it == im.svgs.end()) {
      std::optional<Tile> tile;
      if (svg_)
        if (auto cov = svg_(key); cov && cov->size() == size_t(key.size.width) * size_t(key.size.height)) {
          Tile t;
          t.width = key.size.width;
          t.height = key.size.height;
          t.bytes = std::move(*cov);
          tile = std::move(t);
        }
      it = im.svgs.emplace(key, std::move(tile)).first;
    }
    return it->second ? &*it->second : nullptr;
  };

  struct Step {
    PrimitiveKind kind;
    const void* primitive;
    const Tile* tile = nullptr;
    std::size_t path_mask = 0;
  };
  // What reaches no damaged rectangle is not drawn (nor its bitmap made): a frame that changed a
  // few cells looks at every primitive once, by its drawn extent, and keeps only those.
  std::vector<Step> steps;
  DeviceBounds box;
  for (const render::PixelRect& r : damage.rects) {
    const DeviceBounds b{{float(r.x), float(r.y)}, {float(r.width), float(r.height)}};
    box = box.size.width > 0 ? box.union_with(b) : b;
  }
  auto keep = [&](const auto& p) {
    if (damage.full) return true;
    const DeviceBounds e = render::drawn_extent(p);
    return e.size.width > 0 && e.size.height > 0 && e.intersects(box) && damage.reaches(e);
  };
  const auto batches = scene.batches();
  for (const PrimitiveBatch& batch : batches) {
    switch (batch.kind) {
      case PrimitiveKind::Quad:
        for (const Quad& q : batch.quads)
          if (keep(q)) steps.push_back({batch.kind, &q});
        break;
      case PrimitiveKind::Shadow:
        for (const Shadow& s : batch.shadows)
          if (keep(s)) steps.push_back({batch.kind, &s});
        break;
      case PrimitiveKind::Underline:
        for (const Underline& u : batch.underlines)
          if (keep(u)) steps.push_back({batch.kind, &u});
        break;
      case PrimitiveKind::MonochromeSprite:
        for (const MonochromeSprite& s : batch.monochrome_sprites)
          if (keep(s)) steps.push_back({batch.kind, &s});
        break;
      case PrimitiveKind::PolychromeSprite:
        for (const PolychromeSprite& s : batch.polychrome_sprites)
          if (keep(s)) steps.push_back({batch.kind, &s});
        break;
      case PrimitiveKind::Path:
        for (const Path& p : batch.paths)
          if (keep(p)) steps.push_back({batch.kind, &p});
        break;
    }
  }

  // A plain opaque quad over the whole frame (a window's background, or a full-window view over
  // another) hides everything before it: it becomes the clear, and drawing starts after it. It
  // reaches every damaged rectangle, so it is among the steps kept.
  std::size_t first = 0;
  const float fw = float(size.width), fh = float(size.height);
  for (std::size_t i = steps.size(); i-- > 0;) {
    if (steps[i].kind != PrimitiveKind::Quad) continue;
    const Quad& q = *static_cast<const Quad*>(steps[i].primitive);
    if (render_common::covers_frame(q, fw, fh)) {
      clear = q.background.solid;
      first = i + 1;
      break;
    }
  }
  steps.erase(steps.begin(), steps.begin() + std::ptrdiff_t(first));

  // Bitmaps of what is drawn: glyphs, icons, images (premultiplied) and path masks.
  std::vector<Impl::PlacedMask> path_masks;
  std::vector<Tile> image_tiles;
  std::vector<std::pair<std::size_t, std::size_t>> image_steps;  // step index, image tile index
  std::vector<Step> drawn;
  drawn.reserve(steps.size());
  for (Step st : steps) {
    switch (st.kind) {
      case PrimitiveKind::MonochromeSprite: {
        const auto& s = *static_cast<const MonochromeSprite*>(st.primitive);
        const Tile* t = std::holds_alternative<RenderGlyphParams>(s.source) ? glyph_tile(std::get<RenderGlyphParams>(s.source))
                                                                           : svg_tile(std::get<SvgKey>(s.source));
        if (!t || t->rgba) continue;
        st.tile = t;
        break;
      }
      case PrimitiveKind::PolychromeSprite: {
        const auto& s = *static_cast<const PolychromeSprite*>(st.primitive);
        if (const auto* g = std::get_if<RenderGlyphParams>(&s.source)) {
          const Tile* t = glyph_tile(*g);
          if (!t || !t->rgba) continue;
          st.tile = t;
          break;
        }
        const auto& image = std::get<std::shared_ptr<const RenderImage>>(s.source);
        if (!image || image->size.width <= 0 || image->size.height <= 0 ||
            image->rgba.size() < size_t(image->size.width) * size_t(image->size.height) * 4)
          continue;
        Tile t;
        t.width = image->size.width;
        t.height = image->size.height;
        t.rgba = true;
        t.clamp = true;
        t.bytes = image->rgba;
        for (size_t i = 0; !image->premultiplied && i + 3 < t.bytes.size(); i += 4) {
          const unsigned a = t.bytes[i + 3];
          for (int c = 0; c < 3; ++c) t.bytes[i + size_t(c)] = uint8_t((t.bytes[i + size_t(c)] * a + 127) / 255);
        }
        image_steps.emplace_back(drawn.size(), image_tiles.size());
        image_tiles.push_back(std::move(t));
        break;
      }
      case PrimitiveKind::Path: {
        const auto& p = *static_cast<const Path*>(st.primitive);
        path_masks.push_back(im.path_mask(p));
        st.path_mask = path_masks.size() - 1;
        break;
      }
      default:
        break;
    }
    drawn.push_back(st);
  }
  for (auto [step, tile] : image_steps) drawn[step].tile = &image_tiles[tile];
  steps = std::move(drawn);
  // Frames that redraw a little (a caret) skip most paths: masks stay until they outgrow the
  // budget, and then those this frame did not use go.
  if (im.path_bytes > Impl::kPathCacheBytes) {
    std::erase_if(im.paths, [&im](const auto& e) { return e.second.frame != im.frame; });
    im.path_bytes = 0;
    for (const auto& [k, e] : im.paths) im.path_bytes += e.mask->coverage.size() + k.size() * sizeof(int64_t);
  }
  ++im.frame;
  const uint32_t clear_word = pack(premul(clear));

  auto draw_rows = [&im, &steps, &path_masks, clear_word](int y_begin, int y_end) {
    // Each band clears its own rows: fresh memory is paged in by the threads that draw on it.
    if (im.x_begin == 0 && im.x_end == im.width)
      std::fill(im.row(y_begin), im.row(y_begin) + size_t(y_end - y_begin) * size_t(im.width), clear_word);
    else
      for (int y = y_begin; y < y_end; ++y) std::fill(im.row(y) + im.x_begin, im.row(y) + im.x_end, clear_word);
    for (const Step& s : steps) {
      switch (s.kind) {
        case PrimitiveKind::Quad:
          im.draw_quad(*static_cast<const Quad*>(s.primitive), y_begin, y_end);
          break;
        case PrimitiveKind::Shadow:
          im.draw_shadow(*static_cast<const Shadow*>(s.primitive), y_begin, y_end);
          break;
        case PrimitiveKind::Underline:
          im.draw_underline(*static_cast<const Underline*>(s.primitive), y_begin, y_end);
          break;
        case PrimitiveKind::MonochromeSprite: {
          const auto& m = *static_cast<const MonochromeSprite*>(s.primitive);
          im.draw_mono(m.bounds, m.content_mask, m.color, m.opacity, *s.tile, y_begin, y_end);
          break;
        }
        case PrimitiveKind::PolychromeSprite:
          im.draw_poly(*static_cast<const PolychromeSprite*>(s.primitive), *s.tile, y_begin, y_end);
          break;
        case PrimitiveKind::Path: {
          const auto& p = *static_cast<const Path*>(s.primitive);
          im.draw_path(p, *path_masks[s.path_mask].mask, path_masks[s.path_mask].at, y_begin, y_end);
          break;
        }
      }
    }
  };
  // Bands of rows on a few threads: a window's first frame is mostly the kernel faulting in its
  // fresh pages, which more threads barely speed up, so a few suffice.
  // Asked once: glibc reads /sys for it on every call.
  static const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  const std::vector<render::PixelRect> whole{render::PixelRect{0, 0, size.width, size.height}};
  for (const render::PixelRect& region : damage.full ? whole : damage.rects) {
    im.x_begin = region.x;
    im.x_end = region.x + region.width;
    const int top = region.y, height = region.height;
    const int bands = int(std::min<unsigned>(hw, size_t(region.width) * size_t(height) >= 200000 ? 4u : 1u));
    if (bands <= 1) {
      draw_rows(top, top + height);
    } else {
      std::vector<std::thread> threads;
      const int per = (height + bands - 1) / bands;
      for (int i = 1; i < bands; ++i) {
        const int y0 = std::min(height, i * per), y1 = std::min(height, (i + 1) * per);
        if (y0 < y1) threads.emplace_back(draw_rows, top + y0, top + y1);
      }
      draw_rows(top, top + std::min(height, per));
      for (auto& t : threads) t.join();
    }
  }
  im.px = nullptr;
}

RenderImage SoftwareRenderer::to_image(const std::vector<uint32_t>& pixels, Size<int> size) {
  RenderImage out;
  static uint64_t next_id = (1ull << 62) + (1ull << 61);
  out.id = next_id++;
  out.size = size;
  out.rgba.resize(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    const unsigned a = p >> 24;
    uint8_t* d = &out.rgba[i * 4];
    const unsigned c[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
    for (int k = 0; k < 3; ++k) d[k] = a ? uint8_t(std::min(255u, (c[k] * 255u + a / 2) / a)) : 0;
    d[3] = uint8_t(a);
  }
  return out;
}

}  // namespace gui
