#pragma once
// What the GL and the CPU renderers share: the hashes of the keys they cache rasterised glyphs
// and icons under, and the test of a quad that hides everything drawn before it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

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
