/*
 * Reads back what a drawn scene shows by picking the sprites and quads whose centre lies in an
 * area. The text and text colour helpers build on glyphs_in, which filters and sorts the glyphs of
 * a scene the caller has already drawn. glyph_sprite instead draws the window itself and looks the
 * element's area up by id.
 */
#include "ui_fixture.h"

#include <algorithm>
#include <cmath>

#include "base/unicode_text.h"

namespace views_test {

namespace {

// Half-open: a centre on the left or top edge counts, one on the right or bottom edge does not, so
// of two adjoining areas only one claims a glyph. No scale is applied; both arguments must be in
// the same unit.
bool inside(const gui::DeviceBounds& b, gui::Bounds<gui::Pixels> area) {
  float cx = b.origin.x + b.size.width / 2, cy = b.origin.y + b.size.height / 2;
  return cx >= area.origin.x.value && cx < area.origin.x.value + area.size.width.value && cy >= area.origin.y.value &&
         cy < area.origin.y.value + area.size.height.value;
}

struct Glyph {
  float x, y;
  char32_t c;
  gui::Rgba color;
};

std::vector<Glyph> glyphs_in(const gui::Scene& scene, gui::Bounds<gui::Pixels> area) {
  std::vector<Glyph> out;
  for (const auto& s : scene.monochrome_sprites()) {
    auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    if (!g || !inside(s.bounds, area)) continue;
    out.push_back({s.bounds.origin.x, s.bounds.origin.y, static_cast<char32_t>(g->glyph), s.color});
  }
  std::stable_sort(out.begin(), out.end(), [](const Glyph& a, const Glyph& b) {
    if (std::abs(a.y - b.y) > 2) return a.y < b.y;
    return a.x < b.x;
  });
  return out;
}

}  // namespace

std::string text_in(const gui::Scene& scene, gui::Bounds<gui::Pixels> area) {
  std::string out;
  for (const Glyph& g : glyphs_in(scene, area)) unicode_text::append(out, g.c);
  return out;
}

std::string all_text(const gui::Scene& scene) {
  // The second pair is a size, not a corner: the area runs from -10000 to 10000 on both axes.
  return text_in(scene, gui::Bounds<gui::Pixels>{{gui::px(-10000), gui::px(-10000)}, {gui::px(20000), gui::px(20000)}});
}

std::optional<gui::Rgba> text_color_of(const gui::Scene& scene, gui::Bounds<gui::Pixels> area) {
  auto g = glyphs_in(scene, area);
  if (g.empty()) return std::nullopt;
  return g.front().color;
}

std::optional<gui::MonochromeSprite> glyph_sprite(gui::TestWindow& w, std::string_view id, char c) {
  // Drawn before the lookup, so that the bounds and the sprites come from the same frame.
  w.draw();
  auto area = w.bounds_of(id);
  if (!area) return std::nullopt;
  const float scale = w.window().scale_factor();
  for (const auto& s : w.scene().monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    // Glyph ids of the test text system are the characters, so an ASCII `c` compares directly. The
    // first match is in the scene's order, not in reading order.
    if (!g || g->glyph != static_cast<std::uint32_t>(c)) continue;
    const gui::Point<gui::Pixels> centre{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                         gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
    if (area->contains(centre)) return s;
  }
  return std::nullopt;
}

std::vector<gui::MonochromeSprite> svgs(const gui::Scene& scene, std::string_view path) {
  std::vector<gui::MonochromeSprite> out;
  for (const auto& s : scene.monochrome_sprites())
    if (auto* k = std::get_if<gui::SvgKey>(&s.source); k && k->path.view() == path) out.push_back(s);
  return out;
}

bool same_color(gui::Rgba a, gui::Hsla b) {
  gui::Rgba c = b.to_rgba();
  // The tolerance absorbs rounding in the colour conversion. With channels from 0 to 1, two steps
  // of 255 (0.0078) still match and three (0.0118) do not.
  return std::abs(a.r - c.r) < 0.01f && std::abs(a.g - c.g) < 0.01f && std::abs(a.b - c.b) < 0.01f && std::abs(a.a - c.a) < 0.01f;
}

bool has_fill_in(const gui::Scene& scene, gui::Bounds<gui::Pixels> area, gui::Hsla color) {
  for (const auto& q : scene.quads()) {
    // Judged by the quad's centre: a large background that covers `area` but is centred elsewhere
    // is not found.
    if (!inside(q.bounds, area)) continue;
    if (!q.background.is_transparent() && same_color(q.background.solid, color)) return true;
  }
  return false;
}

std::string without_spaces(std::string s) {
  std::erase(s, ' ');
  return s;
}

}  // namespace views_test
