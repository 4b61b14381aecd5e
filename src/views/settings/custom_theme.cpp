/*
 * Draws the custom preset's card and carries its edits into the saved theme. A picker's change
 * goes by colour key into the preset, while a new base or a reset rebuilds the preset and marks
 * the pickers stale, to be refilled at the next draw of the card. Both paths end in one save that
 * also redraws the window. Hovering a row previews its token without saving. Colour slots, preset
 * colours and pickers share one index, so their order must stay the same.
 */
#include "views/settings/custom_theme.h"

#include "gui/window.h"
#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "theme/setting.h"
#include "views/settings/rows.h"
#include "views/settings/app_settings_page.h"
#include "views/settings/color_picker.h"
#include "views/ui/common.h"

namespace app_settings {

using gui::AnyElement;
using Weak = gui::WeakEntity<AppSettingsPage>;

namespace {

// page.theme must already hold the change, as it is written out as it stands. With the window gone
// the refresh is skipped, but the file is still saved.
void save_and_redraw(AppSettingsPage& page, gui::Context<AppSettingsPage>& cx) {
  // The saved palette has no flash in it: the token just edited shows its new colour.
  page.flashed_token.reset();
  theme::save_prefs(page.theme, cx.app(), theme::file_path(state::app_id()));
  if (gui::Window* w = cx.app().window(page.window)) w->refresh();
  cx.notify();
}

}  // namespace

// Appends to color_pickers and subscriptions_, so it is meant to run once per page: a second run
// would add pickers past the indexes the card draws.
void AppSettingsPage::make_color_pickers(gui::Context<AppSettingsPage>& cx) {
  const theme::ThemeColors colors = theme::custom_colors(theme.custom);
  for (std::size_t i = 0; i < theme::kBaseColorCount; ++i) {
    auto picker = ColorPicker::make(cx.app(), "theme-color-" + std::to_string(i), colors[i]);
    // The handler outlives this loop, so it owns a copy of the key and finds its colour by that
    // rather than by position.
    std::string key(theme::kColorSlots[i].key);
    subscriptions_.push_back(cx.subscribe(picker, [key](AppSettingsPage& me, gui::Entity<ColorPicker>&,
                                                             const ColorPickerChange& e, gui::Context<AppSettingsPage>& c) {
      me.set_token_color(key, e.text, c);
    }));
    color_pickers.push_back(std::move(picker));
  }
}

void AppSettingsPage::set_token_color(const std::string& key, const std::string& text, gui::Context<AppSettingsPage>& cx) {
  // A picker may add an alpha pair after the six digits: only "#rrggbb" counts.
  std::optional<theme::ColorValue> color = theme::parse_color(std::string_view(text).substr(0, 7));
  // Half-typed or unreadable text leaves the preset as it was; the picker's field keeps what the
  // user typed.
  if (!color) return;
  std::string written = theme::color_text(*color);
  auto it = theme.custom.colors.find(key);
  // Compares the normalized text, so committing the same colour again costs no file write. A key
  // the preset does not hold yet is stored even if the colour shown is the same.
  if (it != theme.custom.colors.end() && it->second == written) return;
  theme.custom.colors[key] = std::move(written);
  save_and_redraw(*this, cx);
}

void AppSettingsPage::set_theme_base(bool was_current, theme::ThemeBase base, gui::Context<AppSettingsPage>& cx) {
  // Clicking the base already chosen must do nothing, since going on would wipe the user's edited
  // colours.
  if (was_current) return;
  reset_theme_colors(base, cx);
}

void AppSettingsPage::reset_theme_colors(theme::ThemeBase base, gui::Context<AppSettingsPage>& cx) {
  // The preset starts over from the base: every token gets the base's colour, earlier edits go.
  theme = theme::started_custom(theme, base);
  // Without this the fields would go on showing the colours from before the reset.
  pickers_stale = true;
  save_and_redraw(*this, cx);
}

// An empty token ends the preview; the 0 passed then is a mere filler beside the false flag.
// Repeats of the same token stop at the first line, so they do not apply the palette again.
void AppSettingsPage::flash_token(std::optional<std::size_t> token, gui::Context<AppSettingsPage>& cx) {
  if (flashed_token == token) return;
  flashed_token = token;
  // The palette in memory only: the theme file keeps the preset's own colours.
  theme::preview_slot(token.has_value(), token.value_or(0), cx.app());
}

std::optional<AnyElement> custom_theme_card(AppSettingsPage& page, gui::Context<AppSettingsPage>& cx) {
  // Leaving here keeps pickers_stale set, so the refill waits until the custom theme is current
  // again.
  if (page.theme.mode.kind != theme::ThemeMode::Kind::Custom) return std::nullopt;
  if (page.pickers_stale) {
    page.pickers_stale = false;
    // set_value emits no change, so this refill does not come back through set_token_color and
    // save during a draw.
    const theme::ThemeColors colors = theme::custom_colors(page.theme.custom);
    for (std::size_t i = 0; i < page.color_pickers.size() && i < theme::kBaseColorCount; ++i)
      page.color_pickers[i].update(cx, [&](ColorPicker& p, gui::Context<ColorPicker>& c) { p.set_value(colors[i], c); });
  }
  Weak weak = cx.weak_entity();
  const theme::ThemeBase base = page.theme.custom.base;
  std::vector<AnyElement> rows;

  static const std::vector<settings::Option<theme::ThemeBase>> bases = {{theme::ThemeBase::Dark, "Dark"},
                                                                        {theme::ThemeBase::Light, "Light"}};
  rows.push_back(settings::setting_row(
      "Base", "Choosing a base starts the preset over from its colors; it also sets the menus and dialogs' mode",
      settings::option_group<theme::ThemeBase>(cx.app(), "theme-base", bases, base,
                                               [weak](bool was_current, theme::ThemeBase b, gui::Window&, gui::App& app) {
                                                 weak.update(app, [&](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) {
                                                   p.set_theme_base(was_current, b, c);
                                                 });
                                               }),
      false));

  // The second bound covers a page whose pickers are not made yet: it gets the card without colour
  // rows.
  for (std::size_t i = 0; i < theme::kBaseColorCount && i < page.color_pickers.size(); ++i) {
    const theme::ColorSlot& slot = theme::kColorSlots[i];
    auto row = settings::setting_row(std::string(slot.label), std::string(slot.description), AnyElement(gui::AnyView(page.color_pickers[i])),
                                     false);
    rows.push_back(gui::div()
                       .id(gui::SharedString("theme-token-" + std::to_string(i)))
                       .flex()
                       .flex_col()
                       .on_hover([weak, i](const bool& over, gui::Window&, gui::App& app) {
                         weak.update(app, [&](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) {
                           // The leave event of one row may arrive after the enter event of the
                           // next. Moving from row 2 to row 3, flashed_token is then already 3, so
                           // row 2's leave does not end row 3's preview.
                           if (over) p.flash_token(i, c);
                           else if (p.flashed_token == i) p.flash_token(std::nullopt, c);
                         });
                       })
                       .child(std::move(row)));
  }

  auto reset = gui::div()
                   .id("theme-reset")
                   .text_size(ui::zpx(12))
                   .text_color(ui::pal().fg_subtle)
                   .cursor_pointer()
                   .hover([](gui::StyleRefinement& s) { s.text_color(ui::pal().fg_muted); })
                   .on_click([weak, base](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                     // Calls the reset directly: set_theme_base would refuse, because the base
                     // stays the one drawn here.
                     weak.update(app, [&](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.reset_theme_colors(base, c); });
                   })
                   .child("Reset colors");
  rows.push_back(settings::setting_row(
      "Reset", base == theme::ThemeBase::Light ? "Put back the light base's colors" : "Put back the dark base's colors",
      AnyElement(std::move(reset)), true));

  return settings::group("Custom theme", "Your own preset: start from a base, then change any color", false, std::nullopt,
                         settings::card(std::move(rows)));
}

}  // namespace app_settings
