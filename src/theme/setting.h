#pragma once
// The user's theme choice, its file, and every way the current palette is switched.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "theme/palette.h"

namespace gui {
class App;
}

namespace theme {

enum class ThemeBase : std::uint8_t { Dark, Light };
enum class AccentSource : std::uint8_t { Corvex, System };

struct ThemeMode {
  enum class Kind : std::uint8_t { System, Dark, Light, Named, Custom };
  Kind kind = Kind::System;
  std::size_t index = 0;  // gallery index when Named
  bool operator==(const ThemeMode&) const = default;
};

struct CustomTheme {
  ThemeBase base = ThemeBase::Dark;
  std::map<std::string, std::string> colors;  // colour key -> colour text, kept as written
  bool operator==(const CustomTheme&) const = default;
};

struct ThemeSetting {
  ThemeMode mode;
  CustomTheme custom;
  AccentSource accent = AccentSource::Corvex;
  bool operator==(const ThemeSetting&) const = default;
};

// "{app id}.theme.json" beside the session file.
std::filesystem::path file_path(std::string_view app_id);

// The file's setting, or the default setting when it is missing or invalid in any way.
ThemeSetting load(const std::filesystem::path& path);
ThemeSetting parse_setting(std::string_view text);
// The written form: pretty JSON, keys "mode", "custom", "accent".
std::string serialise(const ThemeSetting& s);

// The base's defaults with every colour of the map that parses put in its slot.
ThemeColors custom_colors(const CustomTheme& c);

ThemePalette palette_for(const ThemeSetting& s, bool desktop_dark);

// Makes the setting's palette current and stores the setting with the desktop flag it used.
void apply(const ThemeSetting& s, bool desktop_dark, gui::App& app);
// Start-up: reads the theme file at `path` and applies it with the desktop's appearance.
void init(gui::App& app, const std::filesystem::path& path);
// Writes the theme file (silently keeping the old one on failure), then applies the setting.
void save_prefs(const ThemeSetting& s, gui::App& app, const std::filesystem::path& path);
// Another process of the program wrote the theme file, which now holds `now`: this process's
// next write changes only what differs from it.
void reread_file(const ThemeSetting& now, const std::filesystem::path& path);
// Start-up, after `init`: looks at the file every `kFileLook` for as long as the app runs, and
// applies what a second process of the program on the same app id wrote there. A look that may
// have read the file before a write of this process landed takes nothing.
void follow_file(gui::App& app, const std::filesystem::path& path);
inline constexpr std::chrono::milliseconds kFileLook{2000};
// Writing only; returns whether the file was replaced.
bool write_theme_file(const ThemeSetting& s, const std::filesystem::path& path);
void on_appearance_changed(bool desktop_dark, gui::App& app);
// Hover preview of one custom colour slot: paints a marker colour there without storing it.
void preview_slot(bool active, std::size_t slot, gui::App& app);
// A custom theme starting over from the base's defaults, keeping the rest of `s`.
ThemeSetting started_custom(const ThemeSetting& s, ThemeBase base);
// The marker the hover preview paints over `current`.
ColorValue preview_marker(ColorValue current);

// The stored setting and its desktop flag, when a setting was applied.
struct StoredSetting {
  ThemeSetting setting;
  bool desktop_dark = true;
};
std::optional<StoredSetting> stored_setting();

bool desktop_is_dark(gui::App& app);

}  // namespace theme
