/*
 * Builds the foldable groups of the grouped sidebar sections as a column: a header row, then the
 * group's rows while it is open. A header takes its state from the sidebar's folded set or from
 * the caller, and a click hands the group's key to the folding code, so the next render draws the
 * other state. In a space's group the click is split: icon and name open the space, the caret
 * alone folds. Elements are moved into the tree, so each one passed in serves a single render.
 */
#include "views/sidebar/section_groups.h"


#include "views/sidebar/blocks.h"
#include "views/sidebar/folds.h"
#include "views/sidebar/tree_row.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"
#include "views/ui/location_chips.h"
#include "views/ui/tooltips.h"

namespace sidebar {

using gui::px;
using gui::rems;

namespace {

// May shrink below the width of its text and is then cut off, so a long title gives way before the
// caret and the count, which sit in parts that do not shrink.
gui::Div title_text(const std::string& title) {
  return gui::div().min_w_0().flex_shrink().truncate().child(gui::SharedString(title));
}

// Rows of a closed group are dropped here, after the caller has already built them; a caller with
// costly rows gains by passing an empty vector while the group is folded.
gui::AnyElement stack(gui::Div header, bool open, std::vector<gui::AnyElement> rows) {
  auto col = gui::div();
  col.flex().flex_col().gap(px(1)).flex_none().child(std::move(header));
  if (open) col.children(std::move(rows));
  return col;
}

}  // namespace

// The empty result for 0 fits the optional header slots directly. Passed as `trailing`, a count of
// 0 leaves that slot free, so a folded group then shows its `folded_only` element instead.
std::optional<gui::AnyElement> count_label(std::size_t count) {
  if (count == 0) return std::nullopt;
  return gui::AnyElement(gui::div().flex_none().text_size(zpx(12)).font_weight(gui::FontWeight::Normal)
                             .text_color(ui::pal().fg_faint).child(gui::SharedString(std::to_string(count))));
}

// `open` decides what is drawn and `toggle_key` what a click changes; nothing here ties the two
// together, so the caller must derive `open` from the state stored under that same key.
gui::AnyElement section_group_as(const std::string& id, const std::string& toggle_key, bool open, gui::AnyElement leading,
                                 const std::string& title, std::optional<std::string> tooltip,
                                 std::optional<gui::AnyElement> trailing, std::optional<gui::AnyElement> folded_only,
                                 std::vector<gui::AnyElement> rows, gui::Context<Sidebar>& cx) {
  auto header = row_container(gui::SharedString(id));
  // The key is captured by value because the click comes after this call has returned and its
  // reference parameters are gone.
  header.on_click(gui::listener(cx.weak_entity(), [toggle_key](Sidebar& s, const gui::ClickEvent&, gui::Window&,
                                                               gui::Context<Sidebar>& c) { fold_row(s, toggle_key, c); }));
  header.child(gui::div().flex_none().flex().items_center().child(std::move(leading)));
  header.child(title_text(title));
  header.child(gui::div().flex_none().flex().items_center().child(ui::caret(open)));
  // An empty spacer with a zero basis takes the free width and pushes whatever follows it to the
  // right end of the row.
  header.child(gui::div().flex_grow().flex_shrink().flex_basis(px(0)));
  if (trailing) header.child(std::move(*trailing));
  else if (!open && folded_only) header.child(std::move(*folded_only));
  if (tooltip) header.tooltip(ui::text_tooltip(gui::SharedString(*tooltip), gui::SharedString()));
  return stack(std::move(header), open, std::move(rows));
}

gui::AnyElement section_group(const Sidebar& s, const std::string& key, gui::AnyElement leading, const std::string& title,
                              std::optional<std::string> tooltip, std::optional<gui::AnyElement> trailing,
                              std::optional<gui::AnyElement> folded_only, std::vector<gui::AnyElement> rows,
                              gui::Context<Sidebar>& cx) {
  // Groups start open: a key that was never folded is absent from the set.
  const bool open = s.folded.count(key) == 0;
  return section_group_as(key, key, open, std::move(leading), title, std::move(tooltip), std::move(trailing),
                          std::move(folded_only), std::move(rows), cx);
}

gui::AnyElement space_icon(const Sidebar& s, const api::SpaceSummary& space) {
  const float size = 14 * ui::zoom();
  // Both the entry and its image must be there. A space with an appearance of its own but no
  // loaded image still gets the plain glyph below.
  if (auto it = s.pictures.find(space.id); it != s.pictures.end() && it->second.image) {
    entity_icon::EntityIcon icon;
    if (space.appearance) icon.appearance = *space.appearance;
    icon.name = space.name;
    icon.image = ui::decoded_picture(&*it->second.image);
    switch (space.kind) {
      case api::SpaceKind::Brain: icon.kind = entity_icon::EntityIconKind::Brain; break;
      case api::SpaceKind::Worktree: icon.kind = entity_icon::EntityIconKind::Branch; break;
      default: icon.kind = entity_icon::EntityIconKind::Space; break;
    }
    return entity_icon::icon_element(icon, size);
  }
  std::string_view name = space.kind == api::SpaceKind::Brain      ? "brain"
                          : space.kind == api::SpaceKind::Worktree ? "branch"
                                                                   : "space";
  return gui::AnyElement(ui::icon(name, ui::pal().fg_faint, size));
}

void open_space_header(Sidebar& s, const api::SpaceSummary& space, gui::Context<Sidebar>& cx) {
  // The target is set here as well as sent with the event, so the redraw requested below can
  // already mark this space as the open one.
  s.open_target = state::page::Space{space.id};
  // A space header stands for all the space's agents: their canvas.
  cx.emit(SidebarEvent(OpenSpace{space.id, std::nullopt, std::nullopt, std::nullopt, true}));
  cx.notify();
}

gui::AnyElement space_group_header(const Sidebar& s, const std::string& prefix, const api::SpaceSummary& space,
                                   std::optional<gui::AnyElement> trailing, std::optional<gui::AnyElement> folded_only, std::vector<gui::AnyElement> rows,
                                   gui::Context<Sidebar>& cx) {
  // With prefix "agents" and space id "s1" the fold key and row id are "agents.group.s1", while
  // the clickable part is "agents.group.open.s1". The prefix keeps the same space's groups in two
  // sections folding apart.
  const std::string key = prefix + ".group." + space.id;
  const bool open = s.folded.count(key) == 0;
  auto part = gui::div();
  part.id(gui::SharedString(prefix + ".group.open." + space.id)).flex().items_center().gap(rems(0.5f)).min_w_0()
      .flex_shrink().cursor_pointer();
  part.child(gui::div().flex_none().flex().items_center().child(space_icon(s, space)));
  part.child(text_label(gui::SharedString(space.name)));
  part.tooltip(ui::text_tooltip(gui::SharedString(space.path), gui::SharedString()));
  // The whole summary is copied into the handler, since `space` is a reference that need not live
  // until the click.
  part.on_click(gui::listener(cx.weak_entity(), [space](Sidebar& me, const gui::ClickEvent&, gui::Window& w,
                                                        gui::Context<Sidebar>& c) {
    // The click ends here, so no element around this part acts on it too.
    w.stop_propagation();
    open_space_header(me, space, c);
  }));
  auto header = row_container(gui::SharedString(key));
  header.cursor_default();
  header.child(std::move(part));
  header.child(fold_button(key, open, cx));
  header.child(gui::div().flex_grow().flex_shrink().flex_basis(px(0)));
  if (trailing) header.child(std::move(*trailing));
  else if (!open && folded_only) header.child(std::move(*folded_only));
  return stack(std::move(header), open, std::move(rows));
}

}  // namespace sidebar
