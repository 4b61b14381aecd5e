/*
 * Builds the theme picker: a grid of cards, each with a miniature of the app in its theme, and a
 * searchable gallery grouped by section and scheme. theme_gallery passes the query to
 * search_gallery, which returns indices into the shared gallery's theme list, then turns those
 * into ThemeChoice items for theme_card_grid. Each card compares its mode with the current setting
 * to show itself as chosen, and a click hands that mode to the caller's PickTheme callback.
 * Nothing is stored here, so a new choice shows once the caller draws again with the new setting.
 */
#include "views/settings/app_settings_themes.h"

#include <algorithm>

#include "gui/window.h"
#include "base/unicode_text.h"
#include "theme/gallery.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"

namespace app_settings {

using gui::AnyElement;
using gui::px;
using gui::rems;
using ui::zpx;
using K = theme::ThemeMode::Kind;

namespace {

std::string lower(std::string_view s) { return unicode_text::to_lower(s); }

// Only the hay is lowercased, so the needle must arrive in lowercase; search_gallery prepares its
// query once for all the comparisons.
bool contains(std::string_view hay, std::string_view needle) { return lower(hay).find(needle) != std::string::npos; }

// The fraction is of the parent's width, so the bars scale with the card while their height stays
// fixed.
AnyElement bar(float fraction, gui::Hsla color) {
  return gui::div().h(zpx(4)).w(gui::relative(fraction)).rounded(zpx(2)).bg(color);
}

// A tab row of the miniature. The selected one has a filled square, a background and a longer,
// stronger bar, which shows the palette's active and idle colours side by side.
AnyElement preview_row(const theme::ThemePalette& p, bool selected) {
  // The working and idle colours of `ui::status_dot`.
  gui::Hsla status = selected ? p.in_progress : p.status_backlog_glyph;
  auto square = gui::div().w(zpx(7)).h(zpx(7)).flex_none().border_1().border_color(status).rounded(zpx(2)).flex().items_center().justify_center();
  if (selected) square.child(gui::div().w(zpx(3)).h(zpx(3)).rounded(zpx(2)).bg(status));
  auto row = gui::div().flex().flex_row().items_center().gap(zpx(4)).py(zpx(2)).px_(zpx(4)).rounded(zpx(2));
  if (selected) row.bg(p.control_active);
  return row.child(std::move(square)).child(gui::div().h(zpx(4)).w(zpx(selected ? 18 : 14)).rounded(zpx(2)).bg(selected ? p.fg : p.fg_subtle));
}

// The app in miniature, painted from the palette alone.
AnyElement theme_preview(const theme::ThemePalette& p) {
  // The sidebar takes 30% of the width and does not shrink; the main panel takes the rest.
  auto sidebar = gui::div().w(gui::relative(0.3f)).flex_none().flex().flex_col().py(zpx(8)).px_(zpx(6)).gap(zpx(6));
  sidebar.child(bar(0.7f, p.fg_subtle));
  sidebar.child(gui::div().flex().flex_row().items_center().p(zpx(2)).rounded(zpx(2)).bg(p.hover).gap(zpx(4))
                    .child(gui::div().w(zpx(6)).h(zpx(6)).flex_none().rounded(zpx(3)).bg(p.accent))
                    .child(bar(0.6f, p.fg)));
  sidebar.child(bar(0.55f, p.fg_faint));
  sidebar.child(bar(0.65f, p.fg_faint));
  auto header = gui::div().flex().flex_row().items_center().gap(zpx(4)).py(zpx(4)).px_(zpx(6)).border_b(px(1)).border_color(p.panel_line)
                    .child(preview_row(p, true))
                    .child(preview_row(p, false));
  auto body = gui::div().flex_1().flex().flex_col().gap(zpx(5)).p(zpx(6))
                  .child(bar(0.8f, p.fg_muted))
                  .child(bar(0.55f, p.fg_subtle))
                  .child(gui::div().flex().flex_row().items_center().gap(zpx(4))
                             .child(gui::div().w(zpx(4)).h(zpx(4)).flex_none().rounded(zpx(2)).bg(p.accent))
                             .child(bar(0.4f, p.fg_faint)));
  auto main = gui::div().flex_1().min_w(px(0)).flex().flex_col().overflow_hidden().rounded(zpx(5)).border_1().border_color(p.panel_line)
                  .bg(p.panel).child(std::move(header)).child(std::move(body));
  return gui::div().size_full().bg(p.app).p(zpx(4)).gap(zpx(4)).rounded(zpx(7)).flex().flex_row()
      .child(std::move(sidebar)).child(std::move(main));
}

// The index counts for named themes alone. For the other kinds it is ignored, so a Dark setting
// matches the Dark card whatever index it carries.
bool is_current(const theme::ThemeSetting& current, const theme::ThemeMode& mode) {
  if (current.mode.kind != mode.kind) return false;
  return mode.kind != K::Named || current.mode.index == mode.index;
}

AnyElement theme_card(const theme::ThemeSetting& current, const ThemeChoice& item, const PickTheme& pick) {
  const auto& p = ui::pal();
  const bool now = is_current(current, item.mode);
  // Starts from the current setting and replaces the mode and the accent source, so a miniature
  // shows its theme with the Corvex accent even when the user has picked another. The rest of the
  // setting carries over into the preview.
  auto palette_of = [&](theme::ThemeMode mode) {
    theme::ThemeSetting s = current;
    s.mode = mode;
    s.accent = theme::AccentSource::Corvex;
    return theme::palette_for(s, false);
  };
  const std::string name = theme_card_name(item.mode);
  // Serves as both the card's element id and its hover group, so it has to differ between cards
  // drawn together; it is built from the mode, not from the visible label.
  const gui::SharedString group("theme-card-" + name);
  auto frame = gui::div().relative_().w_full().h(zpx(80)).rounded(zpx(8)).overflow_hidden().border_1()
                   .border_color(now ? p.accent : p.line);
  // The border reacts to the pointer anywhere on the card, text included, because the group is set
  // on the whole card. The current card is left out so that its accent border stays.
  if (!now) frame.group_hover(group, [](gui::StyleRefinement& st) { st.border_color(ui::pal().fg_faint); });
  if (item.mode.kind == K::System) {
    // The light miniature fills the frame and a dark one is laid over its right half. The dark one
    // is twice as wide as its clipping box, so it is full size, and being aligned to the right
    // edge it lines up with the light one underneath.
    frame.child(theme_preview(palette_of({K::Light, 0})));
    // The right half in the dark palette, so the picture turns dark in the middle.
    frame.child(gui::div().absolute().top(px(0)).right(px(0)).h_full().w(gui::relative(0.5f)).overflow_hidden().flex().flex_row().justify_end()
                    .child(gui::div().h_full().w(gui::relative(2.0f)).flex_none().child(theme_preview(palette_of({K::Dark, 0})))));
  } else {
    frame.child(theme_preview(palette_of(item.mode)));
  }
  // The padding is there on every card and only the background depends on the choice, so picking a
  // theme does not shift the layout.
  auto ring = gui::div().flex_none().p(zpx(2)).rounded(zpx(10)).child(std::move(frame));
  if (now) ring.bg(ui::with_alpha(p.accent, 0.4f));
  auto card = gui::div()
                  .id(group)
                  .group(group)
                  .flex_1()
                  .min_w(px(0))
                  .flex()
                  .flex_col()
                  .gap(rems(0.5f))
                  .cursor_pointer()
                  .child(std::move(ring))
                  .child(gui::div().id(gui::SharedString("theme-card-" + name + "-label")).flex_none().w_full().text_size(zpx(13)).line_height(zpx(16))
                             .font_weight(gui::FontWeight::Medium).text_color(now ? p.fg : p.fg_muted).truncate()
                             .child(gui::SharedString(item.label)))
                  .child(gui::div().flex_none().w_full().text_size(zpx(12)).line_height(zpx(15)).text_color(p.fg_subtle).truncate()
                             .child(gui::SharedString(item.description)));
  // The current card too: the handler writes nothing unless another process chose otherwise since.
  card.on_click([pick, mode = item.mode](const gui::ClickEvent&, gui::Window& w, gui::App& app) { pick(mode, w, app); });
  // Reached by Tab, and picked by Enter, as by a click.
  return ui::tab_stop(std::move(card));
}

AnyElement section_header(const std::string& label, std::optional<std::size_t> count) {
  const auto& p = ui::pal();
  auto row = gui::div().flex().flex_row().items_baseline().gap(zpx(6))
                 .child(gui::div().text_size(zpx(13)).line_height(zpx(16)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(label)));
  if (count) row.child(gui::div().text_size(zpx(12)).text_color(p.fg_faint).child(gui::SharedString(std::to_string(*count))));
  return row;
}

}  // namespace

std::vector<ThemeChoice> basic_theme_choices() {
  return {{{K::System, 0}, "System", "Follows your computer's light or dark mode"},
          {{K::Dark, 0}, "Dark", "Always dark"},
          {{K::Light, 0}, "Light", "Always light"}};
}

ThemeChoice custom_theme_choice() { return {{K::Custom, 0}, "Custom", "Your own colors, kept on this computer"}; }

std::string theme_card_name(const theme::ThemeMode& mode) {
  switch (mode.kind) {
    case K::System: return "system";
    case K::Dark: return "dark";
    case K::Light: return "light";
    case K::Custom: return "custom";
    case K::Named: break;
  }
  // Named themes use their gallery id; an index the gallery does not know falls back to "system"
  // instead of reading through a null pointer.
  const theme::GalleryTheme* t = theme::gallery_theme(mode.index);
  return t ? t->id : "system";
}

// Both limits are inclusive: 768 gives three columns, 767 gives two, 420 still two and 419 one.
std::size_t gallery_columns(float width) { return width >= 768 ? 3 : width >= 420 ? 2 : 1; }

// Matches the trimmed query, ignoring case, and keeps the gallery's own order. Groups and sections
// left without a match are dropped, so the caller does not meet an empty heading. A blank query
// returns every theme that belongs to a listed section and group, plus the custom card.
GalleryHits search_gallery(std::string_view query) {
  const std::string q = lower(unicode_text::trim(query));
  const theme::GalleryFile& g = theme::gallery();
  GalleryHits out;
  for (const theme::GallerySection& section : g.sections) {
    GallerySectionHits sh{section.label, {}};
    for (const theme::GalleryGroup& group : section.groups) {
      GalleryGroupHits gh{group.label, {}};
      // The themes are one flat list, scanned again for each group; the index is kept because it
      // is what a Named mode stores.
      for (std::size_t i = 0; i < g.themes.size(); ++i) {
        const theme::GalleryTheme& t = g.themes[i];
        if (t.section != section.id || t.scheme != group.id) continue;
        // The section and group labels count as well, so typing a section's name keeps all the
        // themes in it, even those whose own texts do not contain the word.
        if (!q.empty() && !contains(t.label, q) && !contains(t.description, q) && !contains(t.id, q) && !contains(section.label, q) &&
            !contains(group.label, q))
          continue;
        gh.themes.push_back(i);
      }
      if (!gh.themes.empty()) sh.groups.push_back(std::move(gh));
    }
    if (!sh.groups.empty()) out.sections.push_back(std::move(sh));
  }
  ThemeChoice custom = custom_theme_choice();
  // The custom theme is not in the gallery, so it is matched separately, on its label and
  // description.
  out.custom = q.empty() || contains(custom.label, q) || contains(custom.description, q);
  return out;
}

gui::AnyElement theme_card_grid(const theme::ThemeSetting& current, const std::vector<ThemeChoice>& items, std::size_t columns,
                                const PickTheme& pick) {
  // With zero columns the row loop below would not advance and would never end.
  columns = std::max<std::size_t>(columns, 1);
  auto grid = gui::div().flex().flex_col().gap(rems(1.25f));
  for (std::size_t start = 0; start < items.size(); start += columns) {
    auto row = gui::div().flex_none().flex().flex_row().gap(rems(0.75f));
    for (std::size_t i = start; i < start + columns; ++i) {
      // Empty cells fill up the last row so its cards keep the width of those above: four items in
      // three columns give a second row of one card and two blanks.
      if (i < items.size()) row.child(theme_card(current, items[i], pick));
      else row.child(gui::div().flex_1().min_w(px(0)));
    }
    grid.child(std::move(row));
  }
  return grid;
}

gui::AnyElement theme_gallery(const theme::ThemeSetting& current, std::string_view query, std::size_t columns, const PickTheme& pick) {
  GalleryHits hits = search_gallery(query);
  const theme::GalleryFile& g = theme::gallery();
  // Reached only with a real query, since a blank one always sets custom. The message shows the
  // query trimmed but in the case it was typed.
  if (hits.sections.empty() && !hits.custom)
    return gui::div().id("theme-gallery-none").w_full().flex().justify_center().py(rems(1.5f)).text_size(zpx(13)).text_color(ui::pal().fg_subtle)
        .child(gui::SharedString("No theme matches \u201c" + std::string(unicode_text::trim(query)) + "\u201d"));
  auto body = gui::div().id("theme-gallery").flex().flex_col().gap(zpx(28));
  for (const GallerySectionHits& section : hits.sections) {
    // Counts the themes that matched, not the section's full size, so the number in the header
    // follows the search.
    std::size_t count = 0;
    for (const auto& group : section.groups) count += group.themes.size();
    auto groups = gui::div().flex().flex_col().gap(rems(1.5f));
    for (const GalleryGroupHits& group : section.groups) {
      std::vector<ThemeChoice> items;
      // The hits index into the same gallery that search_gallery read, so the position serves both
      // as the mode's index and to look up the label and description.
      for (std::size_t i : group.themes) items.push_back({{K::Named, i}, g.themes[i].label, g.themes[i].description});
      groups.child(gui::div().flex().flex_col().gap(rems(0.75f))
                       .child(gui::div().text_size(zpx(12)).line_height(zpx(16)).font_weight(gui::FontWeight::Medium).text_color(ui::pal().fg_subtle)
                                  .child(gui::SharedString(group.label)))
                       .child(theme_card_grid(current, items, columns, pick)));
    }
    body.child(gui::div().flex().flex_col().gap(rems(0.75f)).child(section_header(section.label, count)).child(std::move(groups)));
  }
  if (hits.custom)
    body.child(gui::div().flex().flex_col().gap(rems(0.75f)).child(section_header("Custom", std::nullopt))
                   .child(theme_card_grid(current, {custom_theme_choice()}, columns, pick)));
  return body;
}

}  // namespace app_settings
