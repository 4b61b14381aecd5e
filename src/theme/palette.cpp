/*
 * Expands fourteen base colours into the full palette, holds the current one and hands it on to
 * the component kit. build_palette_from does the expansion: it copies the base colours, then takes
 * the rest from the gallery theme, from fixed tables or from the accent. set_palette installs a
 * result, and sync_kit turns it into a KitTheme, then a kit::Theme, and redraws. A change of
 * palette or zoom therefore reaches the kit only once sync_kit has run after it.
 */
#include "theme/palette.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "gui/app.h"
#include "gui/window.h"
#include "kit/theme.h"
#include "base/unicode_text.h"
#include "theme/gallery.h"

namespace theme {

// The order must match enum Slot, because an index found here is used directly on ThemeColors:
// entry 13, "accent", is kAccent. The keys are also what gallery themes and the theme file are
// searched for, so renaming one loses the colours stored under the old key.
const std::array<ColorSlot, kBaseColorCount> kColorSlots = {{
    {"app", "Background", "Behind every panel"},
    {"panel", "Panel", "Sidebar and page surfaces"},
    {"panel-line", "Panel border", "Edges between panels"},
    {"line", "Border", "Fields and separators"},
    {"control", "Control", "Cards, buttons and inputs"},
    {"control-active", "Control active", "Selected and pressed controls"},
    {"hover", "Hover", "Rows under the pointer"},
    {"menu", "Menu", "Menus, popovers and dialogs"},
    {"menu-line", "Menu border", "Edges of menus and dialogs"},
    {"fg", "Text", "Titles and primary text"},
    {"fg-muted", "Text muted", "Body text"},
    {"fg-subtle", "Text subtle", "Descriptions and secondary labels"},
    {"fg-faint", "Text faint", "Placeholders and hints"},
    {"accent", "Accent", "Focus rings, links and highlights"},
}};

// Values stand in slot order; the tenth, 0xffffff, is kFg.
const ThemeColors& dark_defaults() {
  static const ThemeColors c{{0x09090a, 0x121213, 0x1a1b1d, 0x28282b, 0x1c1c1d, 0x29292b, 0x1c1c1e,
                              0x18191a, 0x252628, 0xffffff, 0xe3e4e6, 0x959597, 0x5e5e60, 0xdb2777}};
  return c;
}

const ThemeColors& light_defaults() {
  static const ThemeColors c{{0xefeff0, 0xf9f9fa, 0xe6e7e8, 0xd3d3d3, 0xffffff, 0xe6e7e7, 0xe4e4e5,
                              0xfdfeff, 0xddddde, 0x1b1b1b, 0x2f2f31, 0x5c5c5e, 0x969698, 0xdb2777}};
  return c;
}

// The match is exact and case-sensitive: "fg" gives 9, "FG" gives none.
std::optional<std::size_t> slot_of(std::string_view key) {
  for (std::size_t i = 0; i < kColorSlots.size(); ++i)
    if (kColorSlots[i].key == key) return i;
  return std::nullopt;
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr ColorValue kMagenta = 0xff00ff;

}  // namespace

// The length is checked after trimming and stripping '#', so "#" alone or an eight-digit colour
// with alpha gives none.
std::optional<ColorValue> parse_color(std::string_view text) {
  text = unicode_text::trim(text);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 6) return std::nullopt;
  ColorValue v = 0;
  for (char c : text) {
    int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<ColorValue>(d);
    // In the short form each digit is pushed twice: "#ABC" goes 0xaa, 0xaabb, 0xaabbcc.
    if (text.size() == 3) v = v << 4 | static_cast<ColorValue>(d);
  }
  return v;
}

// Starts at bit 20 and emits six digits, so leading zeros are kept (0x0000ff gives "#0000ff") and
// the top byte is ignored.
std::string color_text(ColorValue c) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "#";
  for (int shift = 20; shift >= 0; shift -= 4) s += kHex[(c >> shift) & 0xf];
  return s;
}

// All four results are fractions of one, hue included, rather than degrees. 0xdb2777 gives l =
// 258/510 = 0.506, s = 180/252 = 0.714 and h = (6 - 80/180) / 6 = 0.926.
gui::Hsla to_hsla(ColorValue c) {
  float r = static_cast<float>((c >> 16) & 0xff) / 255.0f;
  float g = static_cast<float>((c >> 8) & 0xff) / 255.0f;
  float b = static_cast<float>(c & 0xff) / 255.0f;
  float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  float d = mx - mn;
  float l = (mx + mn) / 2.0f;
  float s = 0;
  // Black and white are left at saturation 0, since the divisors below would be zero for them.
  if (l != 0.0f && l != 1.0f) s = l < 0.5f ? d / (2.0f * l) : d / (2.0f - 2.0f * l);
  float h = 0;
  if (d != 0.0f) {
    if (mx == r) {
      // fmod keeps the sign of its first operand, so a red with more blue than green comes out
      // negative and is moved up by one full turn of six.
      h = std::fmod((g - b) / d, 6.0f);
      if (h < 0) h += 6.0f;
      h /= 6.0f;
    } else if (mx == g) {
      h = ((b - r) / d + 2.0f) / 6.0f;
    } else {
      h = ((r - g) / d + 4.0f) / 6.0f;
    }
  }
  return {h, s, l, 1.0f};
}

gui::Rgba to_rgba(ColorValue c) {
  return {static_cast<float>((c >> 16) & 0xff) / 255.0f, static_cast<float>((c >> 8) & 0xff) / 255.0f,
          static_cast<float>(c & 0xff) / 255.0f, 1.0f};
}

namespace {

// A missing key and an unreadable value both end in magenta, so a gap in a gallery theme shows on
// screen instead of failing.
ColorValue from_map(const std::map<std::string, std::string>& m, std::string_view key) {
  auto it = m.find(std::string(key));
  if (it == m.end()) return kMagenta;
  return parse_color(it->second).value_or(kMagenta);
}

constexpr std::array<ColorValue, 16> kDarkAnsi = {0x929292, 0xe27373, 0x94b979, 0xffba7b, 0x97bedc, 0xe1c0fa,
                                                  0x00988e, 0xdedede, 0xbdbdbd, 0xffa1a1, 0xbddeab, 0xffdca0,
                                                  0xb1d8f6, 0xfbdaff, 0x1ab2a8, 0xffffff};
constexpr std::array<ColorValue, 16> kLightAnsi = {0x1b1b1b, 0xc4302b, 0x2c7a39, 0x9a6400, 0x1f5fbf, 0x9b3cb5,
                                                   0x08788a, 0x6b6b6e, 0x6e6e72, 0xd6453d, 0x3a8a46, 0xa87500,
                                                   0x2f73d6, 0xab4fc4, 0x14879a, 0x8a8a8e};

}  // namespace

// Resolves the index to a theme and leaves the rest to build_palette_from. For the other kinds the
// index is not looked at, so callers pass 0.
ThemePalette build_palette(const ThemeColors& base, PaletteKind kind, std::size_t gallery_index,
                           std::optional<ColorValue> accent_override) {
  return build_palette_from(base, kind, kind == PaletteKind::Gallery ? gallery_theme(gallery_index) : nullptr,
                            accent_override);
}

ThemePalette build_palette_from(const ThemeColors& base, PaletteKind kind, const GalleryTheme* theme,
                                std::optional<ColorValue> accent_override) {
  // A theme handed in with a kind other than Gallery is dropped here. From this point a non-null g
  // means a gallery palette with its theme present.
  const GalleryTheme* g = kind == PaletteKind::Gallery ? theme : nullptr;
  ThemeColors c = base;
  if (accent_override) c[kAccent] = *accent_override;
  // A gallery theme is light just when its scheme is exactly "light"; any other word counts as
  // dark.
  bool dark = kind == PaletteKind::Dark || (kind == PaletteKind::Gallery && !(g && g->scheme == "light"));
  if (kind == PaletteKind::Gallery && !g) dark = true;
  // The theme's own bright accent and on-accent colours go with its own accent. An override with a
  // different value therefore gets derived ones below, while an override equal to the theme's
  // accent keeps the theme's.
  bool accent_from_extras = g && (!accent_override || *accent_override == gallery_colors(*g)[kAccent]);
  // Dereferences g, so it may be called only where g is known to be set; accent_from_extras
  // implies that.
  auto extra = [&](std::string_view token) { return to_hsla(from_map(g->extras, token)); };
  auto pick = [&](bool d, ColorValue dv, ColorValue lv) { return to_hsla(d ? dv : lv); };

  ThemePalette p;
  p.app = to_hsla(c[kApp]);
  p.panel = to_hsla(c[kPanel]);
  p.panel_line = to_hsla(c[kPanelLine]);
  p.line = to_hsla(c[kLine]);
  p.control = to_hsla(c[kControl]);
  p.control_active = to_hsla(c[kControlActive]);
  p.hover = to_hsla(c[kHover]);
  p.menu = to_hsla(c[kMenu]);
  p.menu_line = to_hsla(c[kMenuLine]);
  p.fg = to_hsla(c[kFg]);
  p.fg_muted = to_hsla(c[kFgMuted]);
  p.fg_subtle = to_hsla(c[kFgSubtle]);
  p.fg_faint = to_hsla(c[kFgFaint]);
  p.accent = to_hsla(c[kAccent]);

  if (accent_from_extras) {
    p.accent_bright = extra("--color-accent-bright");
    p.on_accent = extra("--color-on-accent");
  } else {
    // The accent shared by both default colour sets has a fixed bright variant; other accents get
    // theirs by raising the lightness.
    if (c[kAccent] == 0xdb2777) {
      p.accent_bright = {0.9128205f, 0.8552632f, 0.7019608f, 1.0f};
    } else {
      p.accent_bright = p.accent;
      // The cap keeps a pale accent from turning pure white: lightness 0.90 gives 0.95, not 1.05.
      p.accent_bright.l = std::min(p.accent.l + 0.15f, 0.95f);
    }
    gui::Rgba a = to_rgba(c[kAccent]);
    // Weighted brightness of the accent decides the text drawn on it. 0xdb2777 gives about 0.33
    // and takes white; yellow 0xffff00 gives 0.93 and takes near-black.
    float y = 0.2126f * a.r + 0.7152f * a.g + 0.0722f * a.b;
    p.on_accent = y > 0.6f ? to_hsla(0x101010) : to_hsla(0xffffff);
  }

  // Status colours of a gallery theme come from its extras. The fixed set below also serves a
  // gallery palette whose theme was not found.
  if (g) {
    p.done = extra("--color-done");
    p.danger = extra("--color-danger");
    p.warning = extra("--color-warning");
    p.status_backlog_glyph = extra("--status-backlog-glyph");
    p.status_todo_glyph = extra("--status-todo-glyph");
    p.status_waiting_glyph = extra("--status-waiting-glyph");
    p.tree_guide = extra("--tree-guide");
  } else {
    p.done = to_hsla(0x4cb782);
    p.danger = to_hsla(0xeb5757);
    p.warning = to_hsla(0xf2994a);
    p.status_backlog_glyph = pick(dark, 0xbec2c8, 0x7d8189);
    p.status_todo_glyph = pick(dark, 0xe2e2e2, 0x858a91);
    p.status_waiting_glyph = pick(dark, 0xf2994a, 0xb67338);
    // In dark palettes the guide follows the panel border, so a custom "panel-line" changes it
    // too; in light ones it is fixed.
    p.tree_guide = dark ? to_hsla(c[kPanelLine]) : to_hsla(0x888a8e);
  }
  // These keep one value in every palette, dark, light or gallery.
  p.merged = to_hsla(0xa371f7);
  p.closed = to_hsla(0xf85149);
  p.blocked = to_hsla(0xfe512b);
  p.in_progress = to_hsla(0xf0bf00);
  p.in_review = to_hsla(0x26a644);
  p.issue_done = to_hsla(0x5e6ad2);
  p.canceled = to_hsla(0x95a2b3);
  p.queued = to_hsla(0x3b7ddd);
  p.background = to_hsla(0x1d8f5f);
  p.orange = to_hsla(0xd96500);
  p.rose = to_hsla(0xe11d48);

  if (g) {
    auto term = [](const std::string& t) { return to_rgba(parse_color(t).value_or(kMagenta)); };
    // A list shorter than sixteen is filled up with magenta, and entries past the sixteenth are
    // ignored.
    for (std::size_t i = 0; i < 16; ++i)
      p.terminal_ansi[i] = i < g->terminal.ansi.size() ? term(g->terminal.ansi[i]) : to_rgba(kMagenta);
    p.terminal_foreground = term(g->terminal.foreground);
    p.terminal_cursor = term(g->terminal.cursor);
    p.terminal_cursor_accent = term(g->terminal.cursor_accent);
    p.terminal_selection_background = term(g->terminal.selection_background);
    p.terminal_selection_foreground = term(g->terminal.selection_foreground);
  } else if (kind == PaletteKind::Light) {
    for (std::size_t i = 0; i < 16; ++i) p.terminal_ansi[i] = to_rgba(kLightAnsi[i]);
    p.terminal_foreground = to_rgba(c[kFg]);
    p.terminal_cursor = to_rgba(c[kAccent]);
    p.terminal_cursor_accent = to_rgba(0xffffff);
    gui::Rgba a = to_rgba(c[kAccent]), pn = to_rgba(c[kPanel]);
    // Mixes 20% accent into 80% panel and stores the result opaque. With the light defaults, red
    // is 0.2 * 219 + 0.8 * 249 = 243.
    p.terminal_selection_background = {0.2f * a.r + 0.8f * pn.r, 0.2f * a.g + 0.8f * pn.g, 0.2f * a.b + 0.8f * pn.b, 1.0f};
    p.terminal_selection_foreground = to_rgba(c[kFg]);
  } else {
    // Reached for dark palettes and for a gallery kind without a theme. Text, cursor and selection
    // are fixed here, so a custom "fg" or "accent" on a dark base does not alter them.
    for (std::size_t i = 0; i < 16; ++i) p.terminal_ansi[i] = to_rgba(kDarkAnsi[i]);
    p.terminal_foreground = to_rgba(0xdedede);
    p.terminal_cursor = to_rgba(0xffa560);
    p.terminal_cursor_accent = to_rgba(0xffffff);
    p.terminal_selection_background = to_rgba(0x474e91);
    p.terminal_selection_foreground = to_rgba(0xf4f4f4);
  }
  // Common to all three branches, so the terminal blends with the panel around it, even in a
  // gallery theme.
  p.terminal_background = to_rgba(c[kPanel]);

  p.chart_green = pick(dark, 0x5fd68c, 0x0f6128);
  p.chart_amber = pick(dark, 0xf0b44c, 0x7f4800);
  p.chart_blue = pick(dark, 0x6cb0ff, 0x0750a8);
  p.chart_purple = pick(dark, 0xc39bff, 0x6530b5);
  p.chart_teal = pick(dark, 0x45cfe0, 0x04586c);
  p.chart_pink = pick(dark, 0xff86b6, 0x962054);
  p.chart_grey = pick(dark, 0xb6bac1, 0x4d5057);
  p.is_dark = dark;
  return p;
}

namespace {
// UI thread only. The palette a change replaces is kept until the change after it, so a reference
// a caller still holds across one change (a handler that previews, then reads) stays valid.
struct PaletteSlots {
  std::unique_ptr<ThemePalette> current;
  std::unique_ptr<ThemePalette> retired;
};
PaletteSlots& slots() {
  static PaletteSlots s;
  return s;
}
// In percent, 100 being unscaled. set_zoom_percent stores what it is given without limiting it.
std::uint32_t g_zoom = 100;
}  // namespace

// Builds the dark default on first use, so a view may draw before any setting has been applied.
const ThemePalette& palette() {
  auto& cur = slots().current;
  if (!cur) cur = std::make_unique<ThemePalette>(build_palette(dark_defaults(), PaletteKind::Dark, 0, std::nullopt));
  return *cur;
}

// The order matters: moving the current palette into `retired` frees the one retired before. With
// A current, setting B keeps A alive, and setting C frees A and keeps B.
void set_palette(ThemePalette p) {
  PaletteSlots& s = slots();
  s.retired = std::move(s.current);
  s.current = std::make_unique<ThemePalette>(std::move(p));
}

// Depends on its arguments alone. A zoom of 150 gives a 24 px interface font and 18 px mono text;
// the font names keep their KitTheme defaults.
KitTheme kit_theme(const ThemePalette& p, std::uint32_t zoom) {
  KitTheme k;
  k.dark = p.is_dark;
  float z = static_cast<float>(zoom) / 100.0f;
  k.ui_font_size = 16 * z;
  k.mono_font_size = 12 * z;
  k.mono_line_size = 12 * z;
  k.background = p.panel;
  k.popover = p.menu;
  k.card = p.control;
  k.card_active = p.control_active;
  k.hover = p.hover;
  k.foreground = p.fg;
  k.muted_foreground = p.fg_muted;
  k.subtle_foreground = p.fg_subtle;
  k.faint_foreground = p.fg_faint;
  k.placeholder = p.fg_subtle.opacity(0.7f);
  k.border = p.line;
  k.popover_border = p.menu_line;
  k.primary = p.accent;
  k.primary_hover = p.accent_bright;
  k.primary_foreground = p.on_accent;
  k.primary_tint = p.accent.opacity(0.3f);
  k.danger = p.danger;
  k.danger_hover = p.danger.opacity(0.85f);
  k.danger_active = p.danger.opacity(0.85f);
  k.white = gui::white();
  k.white_alt = gui::white();
  k.transparent = gui::transparent();
  k.shadow = gui::black().opacity(0.3f);
  return k;
}

// Starts from the kit's theme for the mode, so fields not assigned below keep the kit's own
// values. The scale comes from g_zoom and not from `k`, so `k` should have been built with the
// same zoom, as sync_kit does.
kit::Theme kit_component_theme(const KitTheme& k) {
  kit::Theme t = k.dark ? kit::Theme::dark() : kit::Theme::light();
  t.font_family = gui::SharedString(k.ui_font);
  t.mono_font_family = gui::SharedString(k.mono_font);
  t.font_size = gui::px(k.ui_font_size);
  t.mono_font_size = gui::px(k.mono_font_size);
  t.scale = static_cast<float>(g_zoom) / 100.0f;
  t.background = k.background;
  t.popover = k.popover;
  t.muted = k.card;
  // The kit's `accent` receives the hover colour; the palette's accent travels as `primary`,
  // `ring` and the tinted `selection`.
  t.accent = k.hover;
  t.foreground = k.foreground;
  t.popover_foreground = k.foreground;
  t.accent_foreground = k.foreground;
  t.caret = k.foreground;
  t.muted_foreground = k.muted_foreground;
  t.line_number_active = k.muted_foreground;
  t.line_number = k.faint_foreground;
  t.placeholder = k.placeholder;
  t.border = k.border;
  t.input = k.border;
  t.ring = k.primary;
  t.primary = k.primary;
  t.primary_foreground = k.primary_foreground;
  t.selection = k.primary_tint;
  t.danger = k.danger;
  t.danger_foreground = k.white;
  t.popover_border = k.popover_border;
  t.primary_hover = k.primary_hover;
  t.danger_hover = k.danger_hover;
  t.shadow = k.shadow;
  return t;
}

void set_zoom_percent(std::uint32_t zoom) { g_zoom = zoom; }
std::uint32_t zoom_percent() { return g_zoom; }

void refresh_windows(gui::App& app) {
  for (gui::WindowId id : app.windows()) app.update_window(id, [](gui::Window& w, gui::App&) { w.refresh(); });
}

// The kit's theme has to be made before `k` is moved into the app global, and the redraw comes
// last so that windows draw with both already replaced.
void sync_kit(gui::App& app) {
  KitTheme k = kit_theme(palette(), g_zoom);
  kit::set_theme(app, kit_component_theme(k));
  app.update_global<KitTheme>([&](KitTheme& slot, gui::App&) { slot = std::move(k); });
  refresh_windows(app);
}

}  // namespace theme
