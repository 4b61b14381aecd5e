/*
 * Checks the path from colour text to a finished palette: parsing, conversion to HSL, building
 * from a base or a gallery theme, and handing the result to the kit's widgets. Built colours are
 * turned back into 24-bit RGB before they are compared, so most expected values read as hex. The
 * builders return a palette and leave the current one alone; only set_palette replaces it. The
 * current palette outlives a test, so a test that changes it puts the dark one back for the tests
 * that read it later.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "theme/gallery.h"
#include "kit/theme.h"
#include "theme/palette.h"

using namespace theme;

namespace {

// Rounds each channel to the nearest byte, because the trip through HSL leaves small float errors
// and truncation could turn 0x77 into 0x76. Channels must lie within 0 to 1, or they would spill
// into their neighbours when shifted. Alpha is dropped.
ColorValue rgb_of(gui::Hsla c) {
  gui::Rgba r = c.to_rgba();
  auto b = [](float v) { return static_cast<ColorValue>(std::lround(v * 255.0f)); };
  return b(r.r) << 16 | b(r.g) << 8 | b(r.b);
}
ColorValue rgb_of(gui::Rgba r) {
  auto b = [](float v) { return static_cast<ColorValue>(std::lround(v * 255.0f)); };
  return b(r.r) << 16 | b(r.g) << 8 | b(r.b);
}

}  // namespace

// Surrounding space is ignored, Unicode spaces included, and the leading # may be absent or
// repeated. Three digits are doubled one by one, so #1af gives 11, aa, ff; four digits or a
// non-hex letter give no colour.
TEST(ParseColor, Forms) {
  struct Case {
    const char* text;
    std::optional<ColorValue> want;
  } cases[] = {
      {"  #ABC  ", 0xaabbcc}, {"\u00a0#abc\u2003", 0xaabbcc}, {"##112233", 0x112233}, {"112233", 0x112233}, {"#1af", 0x11aaff},
      {"#1234", std::nullopt}, {"#12345g", std::nullopt}, {"#", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_color(c.text), c.want) << c.text;
  EXPECT_EQ(color_text(0x00e5ff), "#00e5ff");
}

TEST(Hsla, Conversion) {
  gui::Hsla h = to_hsla(0xdb2777);
  // For 219, 39, 119 the spread is 180 and blue leads green by 80, so the hue sits 80/180 of a
  // sextant below red: about 0.926 once wrapped.
  EXPECT_NEAR(h.h, 5.0f / 6.0f + (1.0f - 80.0f / 180.0f) / 6.0f, 1e-6);
  EXPECT_NEAR(h.l, (219.0f + 39.0f) / 2.0f / 255.0f, 1e-6);
  EXPECT_EQ(h.a, 1.0f);
  // Black and white have no spread, and the saturation formula would divide zero by zero at these
  // two lightnesses, so the result must be a plain 0.
  EXPECT_EQ(to_hsla(0x000000).s, 0.0f);
  EXPECT_EQ(to_hsla(0xffffff).s, 0.0f);
  // Red with blue above green: the hue wraps below zero and comes back near 1.
  EXPECT_GT(to_hsla(0xff0080).h, 0.9f);
}

TEST(BuildPalette, DarkDefaults) {
  ThemePalette p = build_palette(dark_defaults(), PaletteKind::Dark, 0, std::nullopt);
  EXPECT_TRUE(p.is_dark);
  // This is not the computed brightening: the default accent has lightness 0.506, and adding 0.15
  // gives 0.656, while this colour has 0.702. The default accent has a bright partner of its own.
  EXPECT_EQ(rgb_of(p.accent_bright), 0xf472b6u);
  EXPECT_EQ(rgb_of(p.on_accent), 0xffffffu);
  EXPECT_EQ(rgb_of(p.done), 0x4cb782u);
  EXPECT_EQ(rgb_of(p.status_backlog_glyph), 0xbec2c8u);
  EXPECT_EQ(rgb_of(p.tree_guide), 0x1a1b1du);
  EXPECT_EQ(rgb_of(p.terminal_foreground), 0xdededeu);
  EXPECT_EQ(rgb_of(p.terminal_background), 0x121213u);
  EXPECT_EQ(rgb_of(p.terminal_ansi[15]), 0xffffffu);
  EXPECT_EQ(rgb_of(p.chart_green), 0x5fd68cu);
}

TEST(BuildPalette, AccentRules) {
  ThemeColors c = dark_defaults();
  c[kAccent] = 0xffffff;
  // A light accent needs dark text on it, so on_accent switches from white to near black.
  EXPECT_EQ(rgb_of(build_palette(c, PaletteKind::Dark, 0, std::nullopt).on_accent), 0x101010u);

  ThemePalette teal = build_palette(dark_defaults(), PaletteKind::Dark, 0, 0x00e8c6);
  gui::Hsla a = to_hsla(0x00e8c6);
  // An override is brightened by lightness alone: 0x00e8c6 has 0.455 and becomes 0.605, with hue
  // and saturation exactly as they were.
  EXPECT_NEAR(teal.accent_bright.l, a.l + 0.15f, 1e-6);
  EXPECT_EQ(teal.accent_bright.h, a.h);
  EXPECT_EQ(teal.accent_bright.s, a.s);

  c[kAccent] = 0xe6e6e6;  // lightness 0.9
  // 0.9 plus 0.15 would pass 1 and turn white, so the brightened lightness stops at 0.95.
  EXPECT_NEAR(build_palette(c, PaletteKind::Dark, 0, std::nullopt).accent_bright.l, 0.95f, 1e-6);
}

TEST(BuildPalette, LightTerminalFollowsBase) {
  ThemeColors c = light_defaults();
  c[kFg] = 0x202020;
  c[kAccent] = 0x0000ff;
  c[kPanel] = 0xffffff;
  ThemePalette p = build_palette(c, PaletteKind::Light, 0, std::nullopt);
  EXPECT_FALSE(p.is_dark);
  EXPECT_EQ(rgb_of(p.terminal_foreground), 0x202020u);
  EXPECT_EQ(rgb_of(p.terminal_cursor), 0x0000ffu);
  // A fifth of the blue accent over white: red and green become 0.8 * 255 = 204, which is 0xcc,
  // and blue stays at 255.
  EXPECT_EQ(rgb_of(p.terminal_selection_background), 0xccccffu);
  EXPECT_EQ(rgb_of(p.tree_guide), 0x888a8eu);
  EXPECT_EQ(rgb_of(p.chart_green), 0x0f6128u);
}

TEST(BuildPalette, DarkCustomKeepsFixedTerminal) {
  ThemeColors c = dark_defaults();
  c[kFg] = 0x00ff00;
  c[kPanel] = 0x202122;
  ThemePalette p = build_palette(c, PaletteKind::Dark, 0, std::nullopt);
  // The green fg does not reach the terminal in a dark palette; of the two edited colours only the
  // panel does, as its background.
  EXPECT_EQ(rgb_of(p.terminal_foreground), 0xdededeu);
  EXPECT_EQ(rgb_of(p.terminal_background), 0x202122u);
}

TEST(Gallery, Embedded) {
  const GalleryFile& g = gallery();
  ASSERT_EQ(g.themes.size(), 106u);
  ASSERT_EQ(g.sections.size(), 2u);
  EXPECT_EQ(gallery_index("vesper"), 42u);
  // Ids match exactly: neither another case nor a trailing space is forgiven.
  EXPECT_EQ(gallery_index("Vesper"), std::nullopt);
  EXPECT_EQ(gallery_index("vesper "), std::nullopt);
  // One past the last index (105) gives null instead of reading beyond the list.
  EXPECT_EQ(gallery_theme(106), nullptr);
  EXPECT_EQ(g.themes[42].label, "Ridova");
  // Every theme is complete: all colours, extras and sixteen terminal colours parse, and the
  // scheme matches its group.
  for (const GalleryTheme& t : g.themes) {
    EXPECT_TRUE(t.scheme == "dark" || t.scheme == "light") << t.id;
    for (const auto& slot : kColorSlots) {
      auto it = t.colors.find(std::string(slot.key));
      // Must be an ASSERT: the next step dereferences the iterator, which a missing key would
      // leave at end().
      ASSERT_NE(it, t.colors.end()) << t.id << " " << slot.key;
      EXPECT_TRUE(parse_color(it->second)) << t.id;
    }
    EXPECT_EQ(t.extras.size(), 10u) << t.id;
    EXPECT_EQ(t.terminal.ansi.size(), 16u) << t.id;
    // Text stays readable on the panel: a clear lightness gap in the theme's own mode.
    ThemeColors c = gallery_colors(t);
    float fg = to_hsla(c[kFg]).l, panel = to_hsla(c[kPanel]).l;
    if (t.scheme == "dark") EXPECT_GT(fg - panel, 0.4f) << t.id;
    else EXPECT_GT(panel - fg, 0.4f) << t.id;
  }
}

TEST(Gallery, ParseRules) {
  const char* missing_cursor_accent = R"({"sections": [], "themes": [{"id": "x", "label": "X", "description": "",
    "scheme": "dark", "section": "popular", "colors": {}, "extras": {}, "source": {"a": 1},
    "terminal": {"foreground": "#fff", "cursor": "#fff", "selectionBackground": "#000",
                 "selectionForeground": "#fff", "ansi": []}}]})";
  auto r = parse_gallery(missing_cursor_accent);
  // Stops here if parsing succeeded, since there would be no error to read the message from.
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("cursorAccent"), std::string::npos);
}

TEST(BuildPalette, GalleryTheme) {
  std::size_t i = *gallery_index("andromeda");
  const GalleryTheme& t = *gallery_theme(i);
  ThemePalette p = build_palette(gallery_colors(t), PaletteKind::Gallery, i, std::nullopt);
  EXPECT_TRUE(p.is_dark);
  EXPECT_EQ(rgb_of(p.accent_bright), 0x38edd3u);
  // Taken from the theme's own extras; the override below replaces it with the computed 0x101010.
  EXPECT_EQ(rgb_of(p.on_accent), 0x1b1e24u);
  EXPECT_EQ(rgb_of(p.done), 0x05bc79u);
  EXPECT_EQ(rgb_of(p.terminal_cursor_accent), 0x23262eu);
  EXPECT_EQ(rgb_of(p.terminal_background), 0x23262eu);

  // A different accent override computes the accent tokens but keeps the other extras.
  ThemePalette o = build_palette(gallery_colors(t), PaletteKind::Gallery, i, 0xffffff);
  EXPECT_EQ(rgb_of(o.on_accent), 0x101010u);
  EXPECT_EQ(rgb_of(o.done), 0x05bc79u);
  EXPECT_EQ(rgb_of(o.tree_guide), 0xa0a1a7u);

  ThemePalette light = build_palette(gallery_colors(*gallery_theme(*gallery_index("github-light"))),
                                     PaletteKind::Gallery, *gallery_index("github-light"), std::nullopt);
  // For a gallery palette the theme's scheme decides between dark and light, not the kind passed
  // in.
  EXPECT_FALSE(light.is_dark);
}

TEST(BuildPalette, IncompleteGalleryThemeShowsMagenta) {
  // A copy, so the edits below leave the shared gallery intact; build_palette_from takes the theme
  // by pointer instead of looking it up by index.
  GalleryTheme t = *gallery_theme(*gallery_index("andromeda"));
  t.scheme = "Light";  // only "light" exactly makes a light palette
  t.extras.erase("--color-done");
  // Keeps entries 0 to 7, so entry 7 still has its colour while 8 to 15 fall back to magenta.
  t.terminal.ansi.resize(8);
  t.terminal.cursor = "teal";
  ThemePalette p = build_palette_from(gallery_colors(t), PaletteKind::Gallery, &t, std::nullopt);
  EXPECT_TRUE(p.is_dark);
  EXPECT_EQ(rgb_of(p.done), 0xff00ffu);
  EXPECT_EQ(rgb_of(p.danger), 0xd24444u);
  EXPECT_EQ(rgb_of(p.terminal_ansi[7]), 0xe5e5e5u);
  for (std::size_t i = 8; i < 16; ++i) EXPECT_EQ(rgb_of(p.terminal_ansi[i]), 0xff00ffu) << i;
  EXPECT_EQ(rgb_of(p.terminal_cursor), 0xff00ffu);
  EXPECT_EQ(rgb_of(p.terminal_background), 0x23262eu);
}

TEST(CurrentPalette, DefaultsToDarkAndIsReplacedWhole) {
  EXPECT_TRUE(palette().is_dark);
  EXPECT_EQ(rgb_of(palette().fg_faint), 0x5e5e60u);
  set_palette(build_palette(light_defaults(), PaletteKind::Light, 0, std::nullopt));
  EXPECT_FALSE(palette().is_dark);
  // Restores the dark palette, which the kit tests below read through palette().
  set_palette(build_palette(dark_defaults(), PaletteKind::Dark, 0, std::nullopt));
}

TEST(KitTheme, FollowsZoom) {
  KitTheme k = kit_theme(palette(), 150);
  // The sizes at 100% are 16 and 12, here multiplied by 1.5.
  EXPECT_EQ(k.ui_font_size, 24);
  EXPECT_EQ(k.mono_font_size, 18);
  EXPECT_EQ(k.ui_font, "Inter");
  EXPECT_NEAR(k.placeholder.a, 0.7f, 1e-6);
}

TEST(KitTheme, OverlaysAndHoversTakeThePalettesColours) {
  const ThemePalette& p = palette();
  kit::Theme t = kit_component_theme(kit_theme(p, 100));
  EXPECT_EQ(t.overlay_border(), p.menu_line);
  EXPECT_EQ(t.primary_hover_color(), p.accent_bright);
  // The hover has no palette entry of its own: it is the danger colour at 85% opacity.
  EXPECT_EQ(t.danger_hover_color(), p.danger.opacity(0.85f));
  EXPECT_EQ(t.shadow, gui::black().opacity(0.3f));
}
