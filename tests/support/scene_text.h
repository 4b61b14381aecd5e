#pragma once
// The text a frame painted inside an element, read back from the glyph sprites of the test text
// system (whose glyph ids are the characters). Spaces paint nothing, so the text comes back without
// them; compare with `no_spaces`.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "gui/test_platform.h"

// The test text system draws one glyph per byte, so only ASCII text reads back; spaces and other
// bytes are left out on both sides of a comparison.
inline std::string no_spaces(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && static_cast<unsigned char>(c) < 0x80) out += c;
  return out;
}

inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Glyphs whose centre lies inside the element (the whole window when it has no bounds), top to
// bottom and left to right, lines joined by "\n".
inline std::string scene_text(gui::TestWindow& w, std::string_view element_id = {}) {
  w.draw();
  std::optional<gui::Bounds<gui::Pixels>> area;
  if (!element_id.empty()) {
    area = w.bounds_of(element_id);
    if (!area) return {};
  }
  float scale = w.window().scale_factor();
  std::vector<std::tuple<float, float, char32_t>> glyphs;
  for (const auto& s : w.scene().monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    if (!g) continue;
    float cx = (s.bounds.origin.x + s.bounds.size.width / 2) / scale;
    float cy = (s.bounds.origin.y + s.bounds.size.height / 2) / scale;
    if (area && !area->contains(gui::Point<gui::Pixels>{gui::px(cx), gui::px(cy)})) continue;
    // Clipped away (a cut text's tail) paints nothing visible.
    const auto& m = s.content_mask.bounds;
    if (cx * scale < m.origin.x || cx * scale > m.origin.x + m.size.width) continue;
    if (g->glyph >= 0x80) continue;
    glyphs.emplace_back(std::round(s.bounds.origin.y), s.bounds.origin.x, static_cast<char32_t>(g->glyph));
  }
  std::sort(glyphs.begin(), glyphs.end());
  std::string out;
  float line = glyphs.empty() ? 0 : std::get<0>(glyphs.front());
  for (const auto& [y, x, c] : glyphs) {
    if (std::abs(y - line) > 4) {
      out += '\n';
      line = y;
    }
    append_utf8(out, c);
  }
  return out;
}
