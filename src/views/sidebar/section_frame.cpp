/*
 * Draws the foldable header rows of the sidebar's sections and workspaces, and the body below a
 * section header. Both headers are put together in the same order: a clickable label, a create
 * button, a registered drop zone, the drag and drop wrappers, the drop marks and finally the
 * context menu host. Fold state is read from one set of keys on the sidebar, and a click on a
 * label changes it through fold_row. The drop rules are closures that answer a drag with a
 * position, or with nothing to refuse it.
 */
#include "views/sidebar/section_frame.h"

#include <algorithm>

#include "views/sidebar/app_tables.h"
#include "views/sidebar/blocks.h"
#include "views/sidebar/create_buttons.h"
#include "views/sidebar/drops.h"
#include "views/sidebar/folds.h"
#include "views/sidebar/menu_create.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/render_parts.h"
#include "views/ui/common.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"
#include "views/ui/location_chips.h"

namespace sidebar {

using gui::px;
using gui::rems;
using Kind = DragPayload::Kind;

// The prefix keeps sections apart from the other keys in the same fold set: "spaces" is stored as
// "section.spaces". Reading and toggling must both go through here, or a click would change a key
// that is not looked at.
std::string section_fold_key(std::string_view key) { return "section." + std::string(key); }

bool section_folded(const Sidebar& s, std::string_view key) { return s.folded.count(section_fold_key(key)) > 0; }

// Builds the rule for one section header. The closure owns its key and order, because it is called
// during later drags, after the render that made it.
DropRule section_rule(std::string key, std::vector<std::string> order) {
  return [key = std::move(key), order = std::move(order)](const DragPayload& p, bool upper) -> std::optional<DropPosition> {
    auto listed = [&](const std::string& k) { return std::find(order.begin(), order.end(), k) != order.end(); };
    switch (p.kind) {
      case Kind::Document:
        // A document can be dropped only on the documents header, and then in either half of the
        // row.
        if (key == "documents") return DropPosition::Into;
        return std::nullopt;
      case Kind::Section:
        // A section cannot be dropped on itself, and both ends must be in the order, since a place
        // next to an unlisted section would mean nothing.
        if (p.id == key || !listed(p.id) || !listed(key)) return std::nullopt;
        // With the order "spaces", "documents", dragging "documents" over the upper half of
        // "spaces" gives Before, and over the lower half After.
        return upper ? DropPosition::Before : DropPosition::After;
      case Kind::Group:
        // A group lands after the spaces header whichever half the pointer is in.
        if (key == "spaces") return DropPosition::After;
        return std::nullopt;
      default:
        return std::nullopt;
    }
  };
}

namespace {

// A drag over a row: the bar above or below, or the row tinted for a drop into it.
void show_drop(gui::Div& row, const Sidebar& s, const std::string& zone) {
  if (auto bar = drop_bar(s, zone)) row.child(std::move(*bar));
  if (is_drop_into(s, zone)) drop_into_style(row);
}

// A workspace row takes spaces and groups into it (the move to that workspace) and other
// workspaces before or after it.
DropRule workspace_rule(std::string workspace_id) {
  return [id = std::move(workspace_id)](const DragPayload& p, bool upper) -> std::optional<DropPosition> {
    if (p.kind == Kind::Space || p.kind == Kind::Group) return DropPosition::Into;
    // Only another workspace gets a before or after position; over its own row it falls through to
    // a refusal.
    if (p.kind == Kind::Workspace && p.id != id) return upper ? DropPosition::Before : DropPosition::After;
    return std::nullopt;
  };
}

}  // namespace

// The same zone string must reach the registration, the drop target and the drop marks, or a drag
// would be accepted without being shown. The row id likewise ties together the row, its hover
// group, the create button and the context menu.
gui::AnyElement render_section_header(Sidebar& s, const std::string& key, const std::string& title, gui::Window&,
                                      gui::Context<Sidebar>& cx) {
  const auto& c = colors();
  // The click and menu handlers run after this render, so they hold the sidebar weakly.
  auto weak = cx.weak_entity();
  bool folded = section_folded(s, key);
  std::string row_id = "section-row-" + key;
  std::string zone = "section:" + key;
  // The title has a colour of its own, so the row's drop-into text colour does not reach it.
  const bool into = is_drop_into(s, zone);

  // The zero basis and zero minimum width let the label shrink below its text, so a long title
  // ends in an ellipsis instead of pushing the create button out of the row.
  auto label = gui::div();
  label.id(gui::SharedString("section-header-" + key)).flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).flex()
      .items_center().gap(zpx(4)).h(zpx(24)).px_(rems(0.5f)).cursor_pointer().text_size(zpx(12))
      .font_weight(gui::FontWeight::Medium).text_color(into ? c.fg : c.fg_subtle)
      .child(gui::div().min_w(px(0)).overflow_hidden().whitespace_nowrap().text_ellipsis().child(gui::SharedString(title)))
      .child(ui::caret(!folded))
      .on_click(on_sidebar(weak, [fold = section_fold_key(key)](Sidebar& me, gui::Context<Sidebar>& c2) { fold_row(me, fold, c2); }));

  auto plus = wire_create_button(header_create_button("create-in-" + key, row_id, title, !s.open_menu), weak,
                                 [key](Sidebar& me, const gui::Bounds<gui::Pixels>& b, gui::Window& w, gui::Context<Sidebar>& c2) {
                                   open_section_create_menu(me, key, b, w, c2);
                                 },
                                 true);

  register_drop_zone(s, zone, section_drop_zone(key));
  auto row = gui::div();
  row.id(gui::SharedString(row_id)).group(gui::SharedString(row_id)).relative_().w_full().flex().items_center().h(zpx(28))
      .mt(rems(0.75f)).pr(rems(0.25f)).rounded(zpx(8)).child(std::move(label)).child(std::move(plus));
  row = make_draggable(std::move(row), DragPayload{Kind::Section, key, title}, cx);
  // The rule gets the section order as it is at this render; a reorder takes effect with the next
  // one.
  row = drop_target(std::move(row), zone, section_rule(key, s.sections), cx);
  // The marks need the row while it is still a plain div, so they come before the context menu
  // host wraps it into an element.
  show_drop(row, s, zone);
  return context_menu_host(cx.app(), row_id, gui::AnyElement(std::move(row)), weak, section_context_menu(key));
}

// The caller prepares both sets of rows. A folded section can therefore still show some, whatever
// was passed as folded_rows.
gui::AnyElement render_section(Sidebar& s, const std::string& key, const std::string& title,
                               std::vector<gui::AnyElement> open_rows, std::vector<gui::AnyElement> folded_rows,
                               gui::Window& w, gui::Context<Sidebar>& cx) {
  bool folded = section_folded(s, key);
  auto section = gui::div();
  section.id(gui::SharedString("section-" + key)).flex().flex_col().child(render_section_header(s, key, title, w, cx));
  auto& rows = folded ? folded_rows : open_rows;
  // Without rows only the header is drawn, with no empty container under it.
  if (!rows.empty()) {
    auto body = gui::div();
    body.flex().flex_col().gap(px(1));
    for (auto& r : rows) body.child(std::move(r));
    section.child(std::move(body));
  }
  return section;
}

// An id that matches no workspace is returned as it is, so the header still has a text to show.
std::string workspace_display_name(const Sidebar& s, const std::string& workspace_id) {
  for (const auto& ws : s.workspaces)
    if (ws.id == workspace_id) return ws.name;
  return workspace_id;
}

// The fold key comes from the caller, apart from the workspace id. It also names the elements, so
// it must be unique among the headers on screen, while the drop zone and menus go by the workspace
// id.
gui::AnyElement render_workspace_header(Sidebar& s, const std::string& workspace_id, const std::string& fold_key, bool first,
                                        gui::Window&, gui::Context<Sidebar>& cx) {
  const auto& c = colors();
  auto weak = cx.weak_entity();
  bool folded = s.folded.count(fold_key) > 0;
  std::string name = workspace_display_name(s, workspace_id);
  std::string bar_id = "bar-" + fold_key;

  entity_icon::EntityIcon icon = ui::workspace_icon(workspace_entry(s, workspace_id));
  // The icon takes the name shown beside it, including the fallback to the id, so the two agree.
  icon.name = name;

  auto bar = gui::div();
  bar.id(gui::SharedString(fold_key)).flex_grow(1).flex_shrink(1).flex_basis(px(0)).min_w(px(0)).flex().items_center()
      .gap(rems(0.5f)).px_(rems(0.5f)).h(zpx(28)).text_size(zpx(13)).font_weight(gui::FontWeight::Medium)
      .text_color(c.fg_muted).cursor_pointer().hover([fg = c.fg](gui::StyleRefinement& st) { st.text_color(fg); })
      .child(entity_icon::icon_element(icon, 18 * ui::zoom()))
      .child(gui::div().min_w(px(0)).overflow_hidden().whitespace_nowrap().text_ellipsis().child(gui::SharedString(name)))
      .child(ui::caret(!folded))
      .on_click(on_sidebar(weak, [fold_key](Sidebar& me, gui::Context<Sidebar>& c2) { fold_row(me, fold_key, c2); }));

  auto plus = wire_create_button(header_create_button("create-" + fold_key, bar_id, name, !s.open_menu), weak,
                                 [workspace_id](Sidebar& me, const gui::Bounds<gui::Pixels>& b, gui::Window& w,
                                                gui::Context<Sidebar>& c2) { open_workspace_create_menu(me, workspace_id, b, w, c2); },
                                 true);

  // The zone is named after the workspace id and not the fold key, so headers with different fold
  // keys for one workspace would share it.
  std::string zone = "workspace:" + workspace_id;
  register_drop_zone(s, zone, workspace_drop_zone(workspace_id));
  auto row = gui::div();
  // The hover group is bar_id, the name also handed to the create button, while the row's own id
  // is the "row-" one that the context menu host uses.
  row.id(gui::SharedString("row-" + fold_key)).group(gui::SharedString(bar_id)).relative_().w_full().flex()
      .items_center().justify_between().pr(rems(0.25f)).h(zpx(28)).rounded(zpx(8))
      .mt(first ? gui::Length(rems(0.25f)) : gui::Length(zpx(2))).child(std::move(bar)).child(std::move(plus));
  // The pointer is over the row while something is dragged into it: the tint wins over the hover.
  if (!is_drop_into(s, zone)) row.hover([bg = c.hover](gui::StyleRefinement& st) { st.bg(bg); });
  row = make_draggable(std::move(row), DragPayload{Kind::Workspace, workspace_id, name}, cx);
  // Spaces and groups dropped here go into the workspace in either half of the row; only other
  // workspaces depend on the half.
  row = drop_target(std::move(row), zone, workspace_rule(workspace_id), cx);
  show_drop(row, s, zone);
  return context_menu_host(cx.app(), "row-" + fold_key, gui::AnyElement(std::move(row)), weak, workspace_context_menu(workspace_id));
}

}  // namespace sidebar
