#pragma once
// The colour palette every view draws with, built from fourteen base colours.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gui/color.h"

namespace kit {
struct Theme;
}

namespace gui {
class App;
}

namespace theme {

struct GalleryTheme;

// 0xRRGGBB; the top byte is zero.
using ColorValue = std::uint32_t;

inline constexpr std::size_t kBaseColorCount = 14;

struct ColorSlot {
  std::string_view key;          // "app" ... "accent": the key in theme files and the gallery
  std::string_view label;        // what the custom colour editor shows
  std::string_view description;
};
extern const std::array<ColorSlot, kBaseColorCount> kColorSlots;

// Slot indices of the fourteen base colours.
enum Slot : std::size_t {
  kApp, kPanel, kPanelLine, kLine, kControl, kControlActive, kHover, kMenu, kMenuLine,
  kFg, kFgMuted, kFgSubtle, kFgFaint, kAccent
};

// The fourteen base colours of a theme, in slot order.
struct ThemeColors {
  std::array<ColorValue, kBaseColorCount> colors{};
  ColorValue& operator[](std::size_t i) { return colors[i]; }
  ColorValue operator[](std::size_t i) const { return colors[i]; }
  bool operator==(const ThemeColors&) const = default;
};

const ThemeColors& dark_defaults();
const ThemeColors& light_defaults();
// The slot of a base colour key, or none.
std::optional<std::size_t> slot_of(std::string_view key);

// "#ABC", "##112233", " 112233 ": trimmed, any number of leading '#', three or six hex digits.
std::optional<ColorValue> parse_color(std::string_view text);
// "#rrggbb", lower case.
std::string color_text(ColorValue c);

gui::Hsla to_hsla(ColorValue c);
gui::Rgba to_rgba(ColorValue c);

enum class PaletteKind : std::uint8_t { Dark, Light, Gallery };

struct ThemePalette {
  gui::Hsla app, panel, panel_line, line, control, control_active, hover, menu, menu_line;
  gui::Hsla fg, fg_muted, fg_subtle, fg_faint;
  gui::Hsla accent, accent_bright, on_accent;
  gui::Hsla done, danger, warning;
  gui::Hsla merged, closed, blocked, in_progress;
  gui::Hsla status_backlog_glyph, status_todo_glyph;
  gui::Hsla in_review, issue_done, canceled;
  gui::Hsla status_waiting_glyph;
  gui::Hsla queued, background, orange, rose;
  std::array<gui::Rgba, 16> terminal_ansi;
  gui::Rgba terminal_foreground, terminal_background, terminal_cursor, terminal_cursor_accent;
  gui::Rgba terminal_selection_background, terminal_selection_foreground;
  gui::Hsla tree_guide;
  gui::Hsla chart_green, chart_amber, chart_blue, chart_purple, chart_teal, chart_pink, chart_grey;
  bool is_dark = true;
};

// Builds a whole palette. `gallery_index` is read only for PaletteKind::Gallery; an index outside
// the gallery builds as if there were no gallery theme.
ThemePalette build_palette(const ThemeColors& colors, PaletteKind kind, std::size_t gallery_index,
                           std::optional<ColorValue> accent_override);
// The same with the gallery theme given directly; null builds as if there were none.
ThemePalette build_palette_from(const ThemeColors& colors, PaletteKind kind, const GalleryTheme* theme,
                                std::optional<ColorValue> accent_override);

// The current palette (UI thread). Before any theme was applied it is the dark default. The
// reference stays valid through the next theme change; views read it on every render.
const ThemePalette& palette();
// Replaces the current palette whole.
void set_palette(ThemePalette p);

// What the component kit takes from the palette: its mode, fonts and colour tokens by role.
struct KitTheme {
  bool dark = true;
  std::string ui_font = "Inter";
  std::string mono_font = "JetBrainsMono Nerd Font";
  float ui_font_size = 16;
  float mono_font_size = 12;
  float mono_line_size = 12;
  // surfaces
  gui::Hsla background, popover, card, card_active, hover;
  // text
  gui::Hsla foreground, muted_foreground, subtle_foreground, faint_foreground, placeholder;
  // borders
  gui::Hsla border, popover_border;
  // accent
  gui::Hsla primary, primary_hover, primary_foreground, primary_tint;
  // danger
  gui::Hsla danger, danger_hover, danger_active;
  gui::Hsla white, white_alt, transparent, shadow;
};

KitTheme kit_theme(const ThemePalette& p, std::uint32_t zoom_percent);
// The component kit's own theme carrying those tokens (the kit's defaults for its mode elsewhere).
kit::Theme kit_component_theme(const KitTheme& k);
// The interface zoom (50..150 %) that the kit's font sizes and its scale follow; the shell sets it when the
// zoom changes and then calls sync_kit.
void set_zoom_percent(std::uint32_t zoom);
std::uint32_t zoom_percent();
// Refreshes the kit's theme (the app global `KitTheme` and the component kit's theme) from the
// current palette and redraws.
void sync_kit(gui::App& app);
// Asks every window to draw again.
void refresh_windows(gui::App& app);

}  // namespace theme
