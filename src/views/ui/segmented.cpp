/*
 * Draws a row of segments, one of them selected, and turns a click on another into a call with its
 * index. segmented_control makes the frame and fills it from segment_items, whose elements can
 * also go into a caller's own row. The selection is not remembered here: it is passed in on every
 * build, so a click shows once the caller has built the row again with the new index.
 */
#include "views/ui/segmented.h"

#include <cctype>
#include <memory>

#include "theme/palette.h"
#include "views/menu/draw.h"

namespace ui {

using gui::px;
using gui::rems;
using menu_draw::zpx;

std::vector<gui::BoxShadow> selected_segment_shadow() {
  const gui::Hsla black{0, 0, 0, 0.1f};
  return {gui::BoxShadow{black, {px(0), px(1)}, px(3), px(0)}, gui::BoxShadow{black, {px(0), px(1)}, px(2), px(-1)}};
}

// Works byte by byte: each space gives its own hyphen, so two in a row give "--", and punctuation
// is kept. The cast to unsigned char is needed because std::tolower is undefined for negative
// values, which the bytes of non-ASCII text can be.
std::string segment_slug(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  for (char c : label) out += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Element ids come from the labels, so two labels in one row must not give the same slug; hover
// groups use the index instead. A `selected` outside the list, such as items.size(), leaves every
// segment unselected and clickable.
std::vector<gui::AnyElement> segment_items(std::string_view row_id, const std::vector<SegmentItem>& items,
                                           std::size_t selected, bool fill, const SegmentSelect& on_select) {
  const auto& p = theme::palette();
  // The click handlers outlive this call, so they cannot keep the reference. They share one copy
  // of the callback.
  auto select = std::make_shared<const SegmentSelect>(on_select);
  std::vector<gui::AnyElement> out;
  out.reserve(items.size());
  for (std::size_t n = 0; n < items.size(); ++n) {
    const SegmentItem& item = items[n];
    const bool is_selected = n == selected;
    // The button needs all three: the segment is selected, has a menu and asks for it. The right
    // press further down needs just the menu.
    const bool more = is_selected && item.on_menu && item.show_more;
    const std::string row(row_id);
    const gui::Hsla text = is_selected ? p.fg : p.fg_subtle;

    auto seg = gui::div();
    seg.id(gui::SharedString(row + "-" + segment_slug(item.label.view())))
        .group(gui::SharedString(row + "-segment-" + std::to_string(n)))
        .flex().items_center().gap(rems(0.25f)).h(zpx(24)).p(zpx(6))
        .rounded(zpx(6)).cursor_pointer().font_weight(gui::FontWeight::Medium).text_color(text);
    // A segment with an icon may give up its label, down to the icon, where the row has no room.
    const bool label_gives_way = !fill && item.icon;
    // Segments of a filled row take equal shares of the width. Otherwise one with an icon may
    // shrink and one without keeps its full width, since it would have nothing left to show.
    if (fill) seg.flex_1().min_w_0().justify_center();
    else if (label_gives_way) seg.flex_shrink(1);
    else seg.flex_none();
    if (is_selected) {
      seg.bg(p.control).shadow(selected_segment_shadow());
    } else {
      gui::Hsla hover = p.fg_muted;
      seg.hover([hover](gui::StyleRefinement& s) { s.text_color(hover); });
    }
    // The icon keeps its colour under the pointer, where the label's turns muted.
    if (item.icon) seg.child(menu_draw::icon(*item.icon, text, zpx(12)));
    if (label_gives_way) seg.child(gui::div().min_w_0().truncate().child(item.label));
    else seg.child(item.label);
    if (item.count)
      seg.child(gui::div().ml(zpx(2)).text_color(p.fg_faint).child(gui::SharedString(std::to_string(*item.count))));
    if (more) {
      // Copied, because `item` refers into the caller's list, which may be gone when the button is
      // clicked.
      auto on_menu = item.on_menu;
      std::string more_id = row + "-more-" + std::to_string(n);
      gui::Hsla hover_bg = p.hover;
      // Hidden until the pointer is over the segment.
      seg.child(gui::div()
                    .id(gui::SharedString(more_id)).flex().flex_none().items_center().justify_center().size(zpx(18))
                    .ml(zpx(2)).rounded(zpx(4)).opacity(0)
                    .group_hover(gui::SharedString(row + "-segment-" + std::to_string(n)),
                                 [](gui::StyleRefinement& s) { s.opacity(1); })
                    .hover([hover_bg](gui::StyleRefinement& s) { s.bg(hover_bg); })
                    .child(menu_draw::icon("more", p.fg_subtle, zpx(12)))
                    .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) {
                      // The press is stopped here as well as the click below, so neither goes on
                      // to the elements around the button.
                      w.stop_propagation();
                    })
                    .on_click([on_menu](const gui::ClickEvent& e, gui::Window& w, gui::App& cx) {
                      w.stop_propagation();
                      // The menu is placed from the point where the mouse button was released,
                      // moved down by 8 px scaled with the zoom.
                      on_menu({e.up.position.x, e.up.position.y + zpx(8)}, w, cx);
                    }));
    }
    // The selected segment gets no click handler at all, so callers need not compare the index
    // with the current one.
    if (!is_selected)
      seg.on_click([select, n](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
        // The callback may be empty; calling an empty std::function would throw.
        if (*select) (*select)(n, w, cx);
      });
    // A segment with a menu opens it on a right press, selected or not, "more" button or not.
    if (item.on_menu) {
      seg.on_mouse_down(gui::MouseButton::Right, [on_menu = item.on_menu](const gui::MouseDownEvent& e, gui::Window& w, gui::App& cx) {
        // Keeps the press from also reaching a right-press handler on an enclosing element.
        w.stop_propagation();
        on_menu(e.position, w, cx);
      });
    }
    out.push_back(std::move(seg));
  }
  return out;
}

gui::AnyElement segmented_control(std::string_view id, const std::vector<SegmentItem>& items, std::size_t selected,
                                  bool full_width, SegmentSelect on_select) {
  const auto& p = theme::palette();
  auto row = gui::div();
  row.id(gui::SharedString(std::string(id))).flex().items_center().p(zpx(1)).gap(zpx(2)).rounded(zpx(8)).border_1()
      .border_color(p.line).bg(p.app).text_size(zpx(12));
  // The same flag is passed on as `fill`, so the frame and its segments agree on whether to
  // stretch.
  if (full_width) row.w_full();
  else row.flex_shrink(1);  // no further than its segments' icons
  row.children(segment_items(id, items, selected, full_width, on_select));
  return row;
}

}  // namespace ui
