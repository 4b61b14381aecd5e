#pragma once
// The theme cards of the app settings page: a miniature of the app in each theme's palette, the
// card grid, and the gallery of the themes sub-page with its search.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "gui/app.h"
#include "gui/element.h"
#include "theme/setting.h"

namespace app_settings {

struct ThemeChoice {
  theme::ThemeMode mode;
  std::string label;
  std::string description;
};

using PickTheme = std::function<void(theme::ThemeMode, gui::Window&, gui::App&)>;

// The fixed items: System, Dark, Light and the user's own preset.
std::vector<ThemeChoice> basic_theme_choices();
ThemeChoice custom_theme_choice();
// "system", "dark", "light", "custom" or the gallery theme's id.
std::string theme_card_name(const theme::ThemeMode& mode);
// The gallery columns for a window of this width (logical pixels, not zoomed).
std::size_t gallery_columns(float window_width);

// The gallery's themes the search keeps, by section and group; whether the Custom card shows.
struct GalleryGroupHits {
  std::string label;
  std::vector<std::size_t> themes;  // indices into the gallery
};
struct GallerySectionHits {
  std::string label;
  std::vector<GalleryGroupHits> groups;
};
struct GalleryHits {
  std::vector<GallerySectionHits> sections;
  bool custom = false;
};
GalleryHits search_gallery(std::string_view query);

gui::AnyElement theme_card_grid(const theme::ThemeSetting& current, const std::vector<ThemeChoice>& items, std::size_t columns,
                                const PickTheme& pick);
gui::AnyElement theme_gallery(const theme::ThemeSetting& current, std::string_view query, std::size_t columns, const PickTheme& pick);

}  // namespace app_settings
