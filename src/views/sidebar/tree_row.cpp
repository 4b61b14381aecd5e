/*
 * Builds a tree row from an item it consumes, and the caret button of foldable rows. The action
 * buttons are laid out from the start but transparent; hovering the group "tree-row.{key}" reveals
 * them and in the same step pads the row so that its content ends where they begin. The key names
 * both the group and the child elements, so two rows with one key would react to each other's
 * hover. Buttons stop their click, which keeps the row's own handler from running too.
 */
#include "views/sidebar/tree_row.h"

#include <algorithm>

#include "views/sidebar/tree_folds.h"
#include "views/ui/extras.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace sidebar {

using gui::px;
using gui::rems;
using ui::zpx;

// Counts 20 for each button, 4 between two, 4 for the inset at the right edge and 4 of clearance
// before the first. One action gives 28, two give 4 + 44 + 4 = 52, four or more give 100. The
// result is unzoomed; callers scale it with `zpx`.
float tree_row_action_width(std::size_t n) {
  if (n == 0) return 0;
  auto k = static_cast<float>(std::min<std::size_t>(n, 4));
  return (k - 1) * 4 + (k * 20 + 4) + 4;
}

gui::AnyElement render_tree_row(TreeRowItem item) { return gui::AnyElement(tree_row_element(std::move(item))); }

TreeRowItem tree_row_item(std::string key, gui::AnyElement leading, std::string title) {
  TreeRowItem item;
  item.key = gui::SharedString(std::move(key));
  item.leading = std::move(leading);
  item.title = gui::SharedString(std::move(title));
  return item;
}

gui::Div tree_row_element(TreeRowItem item) {
  const auto& p = ui::pal();
  std::string key(item.key.view());
  std::string group = "tree-row." + key;
  float width = tree_row_action_width(item.actions.size());
  // Without trailing elements there is nothing to cover, so the flag is ignored and the row falls
  // back to full padding.
  const bool over_trailing = width > 0 && item.actions_over_trailing && !item.trailing.empty();

  auto row = gui::div().id(item.key).group(group).relative_().flex().flex_none().items_center().gap(rems(0.5f)).h(zpx(28))
                 .rounded(zpx(6)).px_(rems(0.5f)).text_size(zpx(13)).font_weight(gui::FontWeight::Medium)
                 .text_color(p.fg_subtle).cursor_pointer()
                 .hover([h = p.hover, fg = p.fg_muted](gui::StyleRefinement& s) { s.bg(h).text_color(fg); });
  if (item.selected) row.bg(p.hover).text_color(p.fg);

  auto main = gui::div().flex().flex_grow().flex_shrink().min_w_0().items_center().gap(rems(0.5f));
  // Dimming is set on this block and on the trailing one, not on the row, so the subtitle and the
  // buttons keep their full strength.
  if (item.dimmed) main.opacity(0.6f);
  main.child(gui::div().flex().flex_none().items_center().child(std::move(item.leading)));
  main.child(gui::div().id(key + ".title").min_w_0().truncate().child(item.title));
  if (item.fold_control) main.child(gui::div().flex().flex_none().items_center().child(std::move(item.fold_control)));
  row.child(std::move(main));

  if (item.subtitle) {
    // The subtitle takes at most 45% of the row, and its shrink factor of 3 makes it yield more
    // readily than the title when space is short.
    row.child(gui::div().id(key + ".subtitle").text_size(zpx(12)).font_weight(gui::FontWeight::Normal).text_color(p.fg_faint)
                  .whitespace_nowrap().text_ellipsis().overflow_hidden().max_w(gui::relative(0.45f)).flex_shrink(3)
                  .child(*item.subtitle));
  }
  if (!item.trailing.empty()) {
    auto trailing = gui::div().flex().flex_none().items_center().gap(rems(0.25f));
    if (item.dimmed) trailing.opacity(0.6f);
    for (auto& t : item.trailing) trailing.child(std::move(t));
    // Hidden under the buttons, they keep at least the buttons' room: the title gives up only
    // what the buttons need beyond theirs.
    if (over_trailing)
      trailing.group_hover(group, [w = zpx(width - 4)](gui::StyleRefinement& s) { s.invisible().min_w(w); });
    row.child(std::move(trailing));
  }
  // Both ways reserve the same room. Two actions have a width of 52: either 52 of padding, or a
  // hidden trailing block at least 48 wide plus 4 of padding.
  if (width > 0) {
    // The row's content never runs under its buttons: it ends where they begin.
    row.group_hover(group, [w = zpx(over_trailing ? 4 : width)](gui::StyleRefinement& s) { s.pr(w); });
    // Absolute placement keeps the buttons out of the flex layout, so at rest they take no room
    // from the title; only the hover padding does.
    auto buttons = gui::div().id(key + ".actions").absolute().top(px(0)).bottom(px(0)).right(zpx(4)).flex().items_center()
                       .gap(zpx(4)).opacity(0).group_hover(group, [](gui::StyleRefinement& s) { s.opacity(1); });
    for (std::size_t i = 0; i < item.actions.size(); ++i) {
      auto& a = item.actions[i];
      auto b = gui::div().id(key + ".action." + std::to_string(i)).size(zpx(20)).rounded(zpx(4)).flex().items_center()
                   .justify_center().cursor_pointer()
                   .hover([h = p.control_active](gui::StyleRefinement& s) { s.bg(h); })
                   .child(ui::icon(a.icon, p.fg_subtle, 12 * ui::zoom()));
      if (!a.label.empty()) b.tooltip(ui::sidebar_tooltip(gui::SharedString(a.label)));
      // The click is stopped before the handler is tested, so a button with an empty handler still
      // doesn't trigger the row beneath it.
      b.on_click([handler = std::move(a.handler)](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
        w.stop_propagation();
        if (handler) handler(w, cx);
      });
      buttons.child(std::move(b));
    }
    row.child(std::move(buttons));
  }
  if (item.tooltip) row.tooltip(ui::sidebar_tooltip(gui::SharedString(*item.tooltip)));
  if (item.on_click) row.on_click(std::move(item.on_click));
  return row;
}

// `open` only picks the caret drawn. The click passes a copy of the key to `fold_row`, so the
// button holds no fold state of its own.
gui::AnyElement fold_button(const std::string& key, bool open, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  return gui::AnyElement(
      gui::div().id("caret." + key).size(zpx(20)).ml(zpx(-4)).flex_none().flex().items_center().justify_center()
          .rounded(zpx(4)).cursor_pointer()
          .hover([h = p.control_active](gui::StyleRefinement& s) { s.bg(h); })
          .on_click(gui::listener(cx.weak_entity(), [key](Sidebar& s, const gui::ClickEvent&, gui::Window& w,
                                                          gui::Context<Sidebar>& c) {
            w.stop_propagation();
            fold_row(s, key, c);
          }))
          .child(ui::caret(open)));
}

}  // namespace sidebar
