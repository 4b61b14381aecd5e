/*
 * Builds row-shaped pieces of the interface and returns them for the caller to place and to give
 * click handlers. Pixel sizes are multiplied by the zoom read while building, so a piece has to be
 * built again to follow a change of zoom. The one piece of shared state is a flag for the pointer
 * being over an agent glyph: the glyph's handlers write it, and glyph_hovered lets other elements
 * read it when they choose their own tooltip.
 */
#include "views/ui/rows.h"

#include "kit/controls.h"
#include "kit/scrollbar.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"

namespace ui {

using gui::px;
using gui::rems;

// Before zoom, depth 0 is indented by 12 px and depth 2 by 12 + 24 = 36 px. The alternative held
// by `leading` settles both ends of the row: a folder has a caret, a file has none, and an icon
// row says so itself.
gui::Div tree_row(gui::SharedString id, gui::AnyElement label, uint32_t depth, TreeLeading leading) {
  const auto& p = pal();
  float z = zoom();
  auto row = gui::div().id(std::move(id)).w_full().flex().items_center().h(px(28 * z)).pl(px((12 + 12 * float(depth)) * z))
                 .pr(rems(0.75f)).gap(px(6 * z)).text_size(px(13 * z)).text_color(p.fg_subtle).cursor_pointer()
                 .hover([h = p.hover, fg = p.fg_muted](gui::StyleRefinement& s) { s.bg(h).text_color(fg); });
  // Stays empty for a row without a caret and is tested before it is added, so such a row gets no
  // empty child and no extra gap at its end.
  gui::AnyElement caret_el;
  if (auto* f = std::get_if<TreeFolder>(&leading)) {
    row.child(icon("folder", p.fg_faint, 14 * z));
    caret_el = caret(f->open);
  } else if (auto* file = std::get_if<TreeFile>(&leading)) {
    row.child(file_icon(file->name, 14 * z));
  } else {
    // The two tests above have ruled out the folder and the file, which leaves this alternative.
    const auto& i = std::get<TreeIcon>(leading);
    row.child(icon(i.icon, i.color, 14 * z));
    // Any value but 2 draws a caret, and of those only 1 draws it open.
    if (i.caret != 2) caret_el = caret(i.caret == 1);
  }
  row.child(std::move(label));
  if (caret_el) row.child(std::move(caret_el));
  return row;
}

// A flex item does not normally shrink below the width of its content. min_w_0 lifts that limit;
// without it a long label would push the elements after it outwards instead of being cut.
gui::Div truncated_label(gui::SharedString text) {
  return gui::div().flex_1().min_w_0().truncate().flex_col().child(std::move(text));
}

gui::StatefulText stateful_text(std::string text) { return stateful_text(std::move(text), {}); }

// Each call makes its own layout cell, so two texts do not overwrite each other's layout. A caller
// that builds the text again must also take the cell from the new element.
gui::StatefulText stateful_text(std::string text, std::vector<gui::TextRun> runs) {
  return gui::StatefulText(gui::SharedString(std::move(text)), std::move(runs), std::make_shared<gui::TextLayoutCell>());
}

// The probe is an absolute child that covers the row, so it takes no place among the wrapping
// items; relative_ makes the row the box it is sized against. The height is a minimum, which lets
// the row grow when its items wrap.
gui::Div property_row(gui::SharedString id, BoundsCell cell) {
  const auto& p = pal();
  float z = zoom();
  return gui::div().id(std::move(id)).relative_().min_w_0().flex().flex_wrap().items_center().gap(rems(0.5f)).px_(rems(0.5f))
      .py(px(2 * z)).min_h(px(28 * z)).rounded(px(6 * z)).text_size(px(13 * z)).text_color(p.fg_muted).cursor_pointer()
      .hover([h = p.hover, fg = p.fg](gui::StyleRefinement& s) { s.bg(h).text_color(fg); })
      .child(bounds_probe(std::move(cell)).absolute().top(px(0)).left(px(0)).size_full());
}

gui::Div caret_header(gui::SharedString id, gui::AnyElement leading, gui::AnyElement label, bool open) {
  const auto& p = pal();
  float z = zoom();
  auto h = gui::div().id(std::move(id)).h(px(24 * z)).flex().items_center().gap(rems(0.25f)).px_(rems(0.5f)).rounded(px(6 * z))
               .text_size(px(12 * z)).font_weight(gui::FontWeight::Medium).text_color(p.fg_subtle).cursor_pointer()
               .hover([hv = p.hover, fg = p.fg_muted](gui::StyleRefinement& s) { s.bg(hv).text_color(fg); });
  // An empty leading element is skipped, as adding it would put a gap before the label.
  if (leading) h.child(std::move(leading));
  h.child(std::move(label));
  h.child(caret(open));
  return h;
}

// The dropdown triggers below all end here with the chevron on. The label's box takes the free
// width, which keeps the chevron at the right edge, and cuts a label that is too long.
gui::Div chevron_button(gui::SharedString id, gui::AnyElement leading, gui::AnyElement label, bool chevron) {
  const auto& p = pal();
  float z = zoom();
  auto t = gui::div().id(std::move(id)).relative_().min_w_0().flex().items_center().h(px(28 * z)).rounded(px(10 * z))
               .px_(px(6 * z)).gap(px(6 * z)).font_weight(gui::FontWeight::Medium).text_color(p.fg).cursor_pointer()
               .hover([h = p.hover](gui::StyleRefinement& s) { s.bg(h); });
  if (leading) t.child(std::move(leading));
  t.child(gui::div().flex_1().min_w_0().truncate().flex_col().child(std::move(label)));
  if (chevron) t.child(icon("chevron-down", p.fg_subtle, 12 * z));
  return t;
}

gui::Div dropdown_trigger(gui::SharedString id, gui::AnyElement leading, gui::AnyElement label) {
  return chevron_button(std::move(id), std::move(leading), std::move(label), true);
}
gui::Div labelled_dropdown_trigger(gui::SharedString id, gui::AnyElement leading, std::string label) {
  return dropdown_trigger(std::move(id), std::move(leading), gui::SharedString(std::move(label)));
}
gui::Div dropdown_menu_button(gui::SharedString id, gui::AnyElement leading, gui::SharedString label) {
  return dropdown_trigger(std::move(id), std::move(leading), std::move(label));
}

// One handle goes to both the scrolling box and the bar, which keeps them in step. The bar is a
// sibling of the box, so it does not scroll away with the content. The minimum height of 0 lets
// the box be shorter than its content; otherwise it would grow instead of scrolling.
gui::Div scroll_column(gui::SharedString id, gui::ScrollHandle handle, gui::AnyElement content) {
  // The bar's id has to be made before `id` is moved into the inner box.
  gui::SharedString bar(std::string(id.view()) + "-scrollbar");
  return gui::div().relative_().flex_1().min_h(px(0)).flex().flex_col()
      .child(gui::div().id(std::move(id)).flex_1().min_h(px(0)).flex().flex_col().overflow_y_scroll().track_scroll(handle)
                 .child(std::move(content)))
      .child(kit::vertical_scrollbar(std::move(bar), handle));
}

namespace {
// One flag serves all glyphs. It is thread-local, so a reader on another thread would see its own
// copy and not what the handlers wrote.
thread_local bool g_glyph_hovered = false;
}

bool glyph_hovered() { return g_glyph_hovered; }

// The callback runs later, when the summary may be gone, so it holds the two texts and not the
// reference.
std::function<gui::AnyView(gui::Window&, gui::App&)> agent_tooltip(const agent_status::AgentSummary& s) {
  gui::SharedString label(s.label), status(s.status);
  return kit::tooltip_with([label, status](gui::Window&, gui::App&) {
    const auto& p = pal();
    return gui::AnyElement(gui::div().flex().flex_col().gap(px(2 * zoom()))
                               .child(gui::div().text_size(zpx(12)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(label))
                               .child(gui::div().text_size(zpx(12)).text_color(p.fg_subtle).child(status)));
  });
}

}  // namespace ui

namespace entity_icon {

// The hover handler sets the flag on entering and clears it on leaving. A left, right or middle
// press clears it too, and it then stays false until the next hover report.
gui::AnyElement glyph(gui::AnyElement glyph, gui::SharedString id, const agent_status::AgentSummary& status) {
  return gui::div().id(std::move(id)).flex_none().flex_basis(gui::auto_length()).child(std::move(glyph))
      .on_hover([](const bool& hovered, gui::Window& w, gui::App&) {
        ui::g_glyph_hovered = hovered;
        // Nothing watches the flag, so the window is asked to draw again; otherwise the rows would
        // keep the tooltip they chose before the pointer moved.
        w.refresh();
      })
      .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window&, gui::App&) { ui::g_glyph_hovered = false; })
      .on_mouse_down(gui::MouseButton::Right, [](const gui::MouseDownEvent&, gui::Window&, gui::App&) { ui::g_glyph_hovered = false; })
      .on_mouse_down(gui::MouseButton::Middle, [](const gui::MouseDownEvent&, gui::Window&, gui::App&) { ui::g_glyph_hovered = false; })
      .tooltip(ui::agent_tooltip(status));
}

}  // namespace entity_icon
