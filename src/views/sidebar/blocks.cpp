/*
 * Builds the shared elements of the sidebar's lists from the theme palette, with most sizes scaled
 * by the interface zoom. Palette and zoom are read while an element is built, so it has to be
 * built again to follow a change of either. Nothing is kept between calls; tab_strip makes its
 * segments through tab_segment and hands each the same click handler.
 */
#include "views/sidebar/blocks.h"

#include <memory>
#include <string>

#include "gui/app.h"
#include "gui/window.h"
#include "views/ui/placeholders.h"

namespace sidebar {

using gui::px;
using gui::rems;

// At a zoom of 150 a 28 px row becomes 28 * 150 / 100 = 42 px. The arithmetic is in float, so
// fractions of a pixel are kept.
gui::Pixels zpx(float px100) { return px(px100 * static_cast<float>(theme::zoom_percent()) / 100.0f); }

const theme::ThemePalette& colors() { return theme::palette(); }

gui::Div row_container(gui::SharedString id) {
  const auto& c = colors();
  auto d = gui::div();
  // The hover closure holds the two colours by value and so does not depend on the local palette
  // reference.
  d.id(std::move(id)).relative_().flex().flex_row().items_center().gap(rems(0.5f)).flex_none().h(zpx(28))
      .rounded(zpx(6)).px_(rems(0.5f)).font_weight(gui::FontWeight::Medium).text_color(c.fg_subtle).cursor_pointer()
      .hover([bg = c.hover, fg = c.fg_muted](gui::StyleRefinement& s) { s.bg(bg).text_color(fg); });
  return d;
}

void select_row(gui::Div& row) {
  const auto& c = colors();
  row.bg(c.hover).text_color(c.fg);
}

gui::Div text_label(gui::SharedString text) {
  auto d = gui::div();
  // The zero minimum width lets the label shrink below its text's width inside a flex row; without
  // it the ellipsis would have no reason to appear.
  d.min_w(px(0)).overflow_hidden().whitespace_nowrap().text_ellipsis().child(std::move(text));
  return d;
}

gui::Div empty_note(gui::SharedString message) {
  auto d = gui::div();
  d.flex().flex_col().items_start().gap(rems(0.25f)).py(zpx(6)).px_(rems(0.5f)).text_size(zpx(12))
      .line_height(gui::relative(1.6f)).text_color(colors().fg_faint)
      .child(gui::div().whitespace_normal().child(std::move(message)));
  return d;
}

gui::Div tab_segment(SidebarTabItem item, std::size_t index, std::size_t selected, float height, const TabClick& click) {
  const auto& c = colors();
  bool on = index == selected;
  auto d = gui::div();
  // Equal shares while they fit; a tab whose count needs more (thousands at a large zoom) keeps
  // its whole content on one line, and the others give way. Each starts from the whole strip and
  // shrinks: only a shrinking tab is held at its content's width.
  d.id(item.id).flex().flex_row().flex_grow(1).flex_shrink(1).flex_basis(gui::relative(1.f)).items_center()
      .justify_center().gap(rems(0.25f)).cursor_pointer().rounded(zpx(6)).h(zpx(height)).px_(zpx(6)).text_size(zpx(12))
      .font_weight(gui::FontWeight::Medium).tooltip_text(item.tooltip);
  if (on) {
    d.bg(c.control_active).text_color(c.fg)
        .shadow({gui::BoxShadow{gui::black().opacity(0.1f), {px(0), px(1)}, px(3), px(0)},
                 gui::BoxShadow{gui::black().opacity(0.1f), {px(0), px(1)}, px(2), px(-1)}});
  } else {
    d.text_color(c.fg_subtle).hover([fg = c.fg_muted, bg = c.control_active.opacity(0.5f)](gui::StyleRefinement& s) {
      s.text_color(fg).bg(bg);
    });
  }
  d.child(std::move(item.icon));
  if (item.count > 0)
    d.child(gui::div().flex_none().whitespace_nowrap().text_color(item.count_color).child(gui::SharedString(std::to_string(item.count))));
  // The handler copies click, since the parameter only refers to the strip's function. It must
  // hold a function: calling an empty std::function throws.
  d.on_click([click, index](const gui::ClickEvent&, gui::Window& w, gui::App& cx) { click(index, w, cx); });
  return d;
}

gui::Div tab_strip(gui::SharedString id, std::vector<SidebarTabItem> items, std::size_t selected, TabClick click) {
  auto d = gui::div();
  d.id(std::move(id)).flex().flex_row().flex_none().gap(rems(0.25f)).rounded(zpx(8)).bg(colors().control).p(zpx(2));
  // Each item is moved into its segment. A selected index past the last item raises none.
  for (std::size_t i = 0; i < items.size(); ++i) d.child(tab_segment(std::move(items[i]), i, selected, 28, click));
  return d;
}

gui::Div loading_row(unsigned depth, float fraction) {
  auto d = gui::div();
  // Depth 0 indents by 8 px and depth 2 by 8 + 12 * 2 = 32 px, before zoom.
  d.flex().flex_row().items_center().gap(rems(0.5f)).py(zpx(5)).pr(rems(0.5f)).pl(zpx(8.0f + 12.0f * static_cast<float>(depth)))
      .child(ui::skeleton_block(zpx(16), 16).flex_none())
      .child(gui::div().flex_grow(1).min_w(px(0)).child(ui::placeholder_line(gui::relative(fraction), zpx(13).value, colors().control)));
  return d;
}

}  // namespace sidebar
