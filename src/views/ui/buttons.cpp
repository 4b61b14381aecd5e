/*
 * Builds buttons, chips, cards and tab marks as styled elements that callers can go on to change;
 * click handlers are left to them. Labelled buttons share pill_button, icon-only ones share
 * square, and chips share chip_of, so a change in one of these helpers reaches every public
 * function built on it. Colours and zoom are read while an element is being built, so an existing
 * element keeps the values of that moment.
 */
#include "views/ui/buttons.h"

#include "kit/focus_ring.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace ui {

using gui::px;
using gui::rems;

namespace {

// An empty bg means that no background is painted until the pointer is over the button.
struct Look {
  gui::Hsla text;
  std::optional<gui::Hsla> bg;
  bool border;
  gui::Hsla hover_bg;
  gui::Hsla hover_text;
};

// Ghost leaves the switch and takes the final return, which also serves any value without a case
// of its own.
Look look(ButtonStyle style) {
  const auto& p = pal();
  switch (style) {
    case ButtonStyle::Accent: return {p.on_accent, p.accent, false, p.accent_bright, p.on_accent};
    case ButtonStyle::Filled: return {p.fg_subtle, p.control, false, p.control_active, p.fg};
    case ButtonStyle::Outlined: return {p.fg_subtle, p.control, true, p.control_active, p.fg};
    case ButtonStyle::Selected: return {p.fg, p.control_active, true, p.control_active, p.fg};
    case ButtonStyle::Ghost: break;
  }
  return {p.fg_subtle, std::nullopt, false, p.hover, p.fg};
}

gui::Div pill_button(gui::SharedString id, std::optional<std::string_view> icon_name, gui::SharedString label, ButtonStyle style,
                     bool label_gives_way = false) {
  Look l = look(style);
  // Read once and applied to every measure: a height of 28 at zoom 1.5 becomes 42 pixels.
  float z = zoom();
  auto b = gui::div().id(std::move(id)).flex().items_center().justify_center().flex_basis(gui::auto_length())
               .h(px(28 * z)).px_(px(10 * z)).gap(px(6 * z)).rounded(px(9999)).text_size(px(12 * z))
               .font_weight(gui::FontWeight::Medium).text_color(l.text).cursor_pointer();
  if (l.bg) b.bg(*l.bg);
  if (l.border) b.border_1().border_color(pal().line);
  // The colours are copied into the closure, because the local Look is gone by the time the style
  // is applied.
  b.hover([bg = l.hover_bg, fg = l.hover_text](gui::StyleRefinement& s) { s.bg(bg).text_color(fg); });
  if (icon_name) b.child(icon(*icon_name, l.text, 14 * z).flex_none());
  // A shrinking label needs min_w_0 as well as truncate: a flex item does not normally get
  // narrower than its content. Other labels keep their full width.
  if (label_gives_way) b.flex_shrink(1).child(gui::div().min_w_0().truncate().child(std::move(label)));
  else b.flex_none().child(std::move(label));
  return b;
}

gui::Div square(gui::SharedString id, std::string_view icon_name, float size) {
  return gui::div().id(std::move(id)).flex().items_center().justify_center().flex_none().w(px(size)).h(px(size))
      .rounded(zpx(6)).cursor_pointer().hover([h = pal().hover](gui::StyleRefinement& s) { s.bg(h); })
      .child(icon(icon_name, pal().fg_subtle, 14 * zoom()));
}

gui::Div chip_of(gui::AnyElement leading, gui::SharedString text) {
  const auto& p = pal();
  auto c = gui::div().flex().items_center().h(zpx(24)).max_w(gui::relative(1)).min_w_0().gap(zpx(6)).px_(rems(0.5f))
               .rounded(px(9999)).border_1().border_color(p.line).bg(p.panel).text_size(zpx(12)).text_color(p.fg_subtle);
  // An empty leading element gets no box, as the box would still take up a gap before the text.
  if (leading) c.child(gui::div().flex().flex_none().child(std::move(leading)));
  c.child(gui::div().min_w_0().truncate().flex_col().child(std::move(text)));
  return c;
}

}  // namespace

gui::Div button(gui::SharedString id, std::optional<std::string_view> icon, gui::SharedString label, ButtonStyle style) {
  return pill_button(std::move(id), icon, std::move(label), style);
}
gui::Div rect_button(gui::SharedString id, std::optional<std::string_view> icon, std::string label, ButtonStyle style) {
  return pill_button(std::move(id), icon, gui::SharedString(std::move(label)), style);
}
gui::Div rect_button_giving_way(gui::SharedString id, std::string_view icon, std::string label, ButtonStyle style) {
  return pill_button(std::move(id), icon, gui::SharedString(std::move(label)), style, true);
}
// Takes the button by value, adds the focus ring to it and hands it back, so it can wrap any of
// the builders here.
gui::Div tab_stop(gui::Div button) {
  kit::focus_ring(button, pal().accent, pal().panel, zoom());
  return button;
}
gui::Div icon_label(gui::SharedString id, std::optional<std::string_view> icon, gui::SharedString label, ButtonStyle style) {
  return pill_button(std::move(id), icon, std::move(label), style);
}

gui::Div icon_button(gui::SharedString id, std::string_view icon, float size) { return square(std::move(id), icon, size); }
gui::Div icon_button_sized(gui::SharedString id, std::string_view icon, float size) { return square(std::move(id), icon, size); }

gui::Div chip(gui::AnyElement leading, std::string text) { return chip_of(std::move(leading), gui::SharedString(std::move(text))); }
gui::Div chip_text(gui::AnyElement leading, gui::SharedString text) { return chip_of(std::move(leading), std::move(text)); }

gui::Div card(gui::SharedString id) {
  return gui::div().id(std::move(id)).rounded(zpx(8)).px_(rems(0.75f)).cursor_pointer()
      .hover([h = pal().hover](gui::StyleRefinement& s) { s.bg(h); });
}

// Before and After add a marker 3 zoomed pixels outside the tab's left or right edge, while Onto
// tints the tab itself. Any other mark returns the tab unchanged.
gui::Div tab_chip(gui::Div tab, DropMark mark) {
  switch (mark) {
    case DropMark::Before: tab.child(pill().left(zpx(-3))); break;
    case DropMark::After: tab.child(pill().right(zpx(-3))); break;
    case DropMark::Onto: tab.bg(with_alpha(pal().accent, 0.18f)).text_color(pal().fg); break;
    default: break;
  }
  return tab;
}

}  // namespace ui
