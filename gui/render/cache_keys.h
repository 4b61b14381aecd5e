/*
 * Folds glyph and icon cache keys into one number each with shifts and xor; different keys can
 * collide, so equality must still decide a match.
 */
#pragma once
// Hashes of the keys both renderers cache rasterised glyphs and icons under.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "gui/scene.h"
#include "gui/text.h"

namespace gui::render_keys {

struct GlyphKeyHash {
  size_t operator()(const RenderGlyphParams& p) const noexcept {
    uint32_t a, b;
    // The bits are hashed because converting to an integer would give sizes 12.25 and 12.5 the
    // same value.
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
    // The shifts keep 16 × 24 and 24 × 16 apart, which a plain xor would hash alike.
    return std::hash<std::string_view>{}(k.path.view()) ^ (size_t(k.size.width) << 20) ^
           (size_t(k.size.height) << 40) ^ (size_t(k.quarter_turns) << 60);
  }
};

}  // namespace gui::render_keys
