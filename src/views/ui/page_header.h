#pragma once
// The frame of a page: the header bar with its crumb trail, the divided panel and the search field.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gui/window.h"
#include "kit/text_editor.h"
#include "state/saved_page.h"
#include "theme/palette.h"
#include "views/ui/page_link.h"

namespace ui {

// One place of a trail. A crumb with a target is a page link; one with an action runs it on a click.
struct Crumb {
  struct Link {
    std::optional<state::SavedPage> target;
    page_link::ClickAction action;
  };
  gui::SharedString label;
  std::optional<Link> link;

  static Crumb plain(gui::SharedString label) { return {std::move(label), std::nullopt}; }
  static Crumb to_page(gui::SharedString label, state::SavedPage page) {
    return {std::move(label), Link{std::move(page), nullptr}};
  }
  static Crumb with_action(gui::SharedString label, std::function<void(gui::Window&, gui::App&)> f,
                           std::optional<state::SavedPage> page = std::nullopt) {
    return {std::move(label), Link{std::move(page), std::make_shared<const std::function<void(gui::Window&, gui::App&)>>(std::move(f))}};
  }
};

// Crumb `n` of a trail whose last position is `last`: a chevron before every crumb but the first,
// then the label "crumb-{n}-{label}". The last cuts its label first, down to its first character
// and "…"; only then do the others cut theirs, down to the same.
gui::AnyElement crumb(gui::App& cx, Crumb crumb, std::size_t n, std::size_t last, const theme::ThemePalette& palette);

// The least a cut label of `font_px` keeps: its first character and "…", or the whole label when
// that is narrower.
gui::Pixels cut_label_min(gui::App& cx, std::string_view label, float font_px, gui::FontWeight weight);
// The shrink factor of what gives way first in a row: beside items of factor 1 it takes the whole
// shortfall (their shares are below a float's precision) until its minimum stops it.
inline constexpr float kGivesWayFirst = 1e20f;

// Whether the window frame draws its floating panel toggle over the page's top right corner.
namespace frame {
bool context_toggle_shown();
void set_context_toggle_shown(bool shown);
}  // namespace frame

// The 45 px bar at the top of a page: the trail and `after` on the left, `actions` on the right.
gui::Div page_header(gui::App& cx, std::vector<Crumb> crumbs, gui::AnyElement after = {}, gui::AnyElement actions = {});

// A rounded, bordered column with thin dividers between its rows.
gui::Div divided_panel(std::vector<gui::AnyElement> rows);

// A 28 px search box: the magnifier and the caller's single-line input.
gui::Div search_field(const gui::Entity<kit::TextEditor>& input);
// The input for a search field: frameless (the field draws the border), 13 px text.
gui::Entity<kit::TextEditor> search_input(gui::App& cx, gui::SharedString placeholder);

}  // namespace ui
