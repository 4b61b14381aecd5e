// Tab rows and pane rows of the tree: a tab with one pane stands for that pane (the conversation's
// own row when the pane runs one the sidebar lists), a split tab folds over its pane rows.
#include <algorithm>
#include <memory>

#include "state/workbench/titles.h"
#include "views/sidebar/blocks.h"
#include "views/sidebar/create_buttons.h"
#include "views/sidebar/drops.h"
#include "views/sidebar/open.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/tree.h"
#include "views/sidebar/tree_drag.h"
#include "views/sidebar/tree_parts.h"
#include "views/sidebar/tree_folds.h"
#include "views/sidebar/tree_agent_card.h"
#include "views/sidebar/tree_conversation.h"
#include "views/sidebar/tree_menus.h"
#include "views/sidebar/tabs.h"
#include "views/sidebar/tree_preview.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/status.h"

namespace sidebar {

using gui::px;
using gui::rems;

using Kind = DragPayload::Kind;

namespace {

// An empty step list counts as not done. Without that check std::all_of would return true for it,
// and a conversation that has no steps could show as Done in pane_state.
bool all_steps_done(const api::ConversationSummary& c) {
  return !c.steps.empty() && std::all_of(c.steps.begin(), c.steps.end(), [](const auto& st) { return st.done; });
}

// Both the space and the tab have to match the selection. When either selected id is null, no tab
// is current.
bool tab_is_current(const Sidebar& s, const api::TabSummary& tab) {
  const std::string* space = selected_space_id(s);
  const std::string* selected = selected_tab_id(s);
  return space && *space == tab.space_id && selected && *selected == tab.id;
}

}  // namespace

// The checks run from strongest to weakest, and the first match wins. A pane without an activity
// gets no state at all, which is different from Idle. Blocked and Working are decided by the pane
// alone; an idle pane goes on to its waiting kind and then to its conversation. For example, an
// idle pane whose listed conversation is idle, unseen and has three finished steps is Done, and
// falls back to Idle once the conversation is seen.
std::optional<PaneState> pane_state(const Sidebar& s, const api::PaneSummary& pane) {
  if (!pane.activity) return std::nullopt;
  switch (*pane.activity) {
    case api::AgentActivity::Blocked: return PaneState::Blocked;
    case api::AgentActivity::Working: return PaneState::Working;
    case api::AgentActivity::Idle: break;
  }
  if (pane.waiting && pane.waiting->kind == api::WaitingKind::Queued) return PaneState::Queued;
  if (pane.waiting && pane.waiting->kind == api::WaitingKind::Background) return PaneState::Background;
  if (pane.conversation_id)
    if (const api::ConversationSummary* c = find_conversation(s, *pane.conversation_id)) {
      // Waiting of kind Other does not hold back Done; any other kind does, even though the
      // conversation reports itself idle.
      bool waits = c->waiting && c->waiting->kind != api::WaitingKind::Other;
      if (c->activity == api::AgentActivity::Idle && !waits && all_steps_done(*c) && !c->seen) return PaneState::Done;
    }
  return PaneState::Idle;
}

// The lowest PaneState value wins, so the order in which that enum is declared is the order of
// priority here, and moving an enumerator changes what a split tab shows. Panes without a state
// are skipped, and when none has one the result is empty and render_tab_row leaves the glyph
// without a dot.
std::optional<PaneState> split_tab_state(const Sidebar& s, const std::vector<api::PaneSummary>& panes) {
  std::optional<PaneState> out;
  for (const auto& pane : panes) {
    auto st = pane_state(s, pane);
    if (st && (!out || *st < *out)) out = st;
  }
  return out;
}

// The ids of the number, label and secondary text are built from the given id, so callers must
// pass one that is unique among the rows, such as the tab key or "pane." plus the pane's id.
gui::AnyElement row_title_block(const std::string& id, const std::optional<std::string>& number, const std::string& label,
                                const std::optional<std::string>& secondary) {
  const auto& p = ui::pal();
  // The zero basis and minimum width let the block take whatever room the row has left and shrink
  // below the width of its text. The secondary text is then cut with an ellipsis, while the
  // number, being flex_none, keeps its width.
  auto block = gui::div().flex().flex_grow().flex_shrink().flex_basis(px(0)).min_w_0().items_center().gap(zpx(6));
  if (number) block.child(gui::div().id(id + ".number").flex_none().text_color(p.fg_faint).child(*number));
  block.child(text_label(gui::SharedString(label)).id(gui::SharedString(id + ".label")));
  if (secondary)
    block.child(gui::div().id(id + ".secondary").min_w_0().overflow_hidden().whitespace_nowrap().text_ellipsis()
                    .text_color(p.fg_faint).child(*secondary));
  return gui::AnyElement(std::move(block));
}

// What resting on a single-pane tab row tells: the file it shows, the command an agent runs in a
// terminal, else the tab's label (the space's folder for a tab named by its number).
std::string single_tab_tooltip(const api::TabSummary& tab, const std::string& space_path) {
  // This must come before front(), which is undefined on an empty vector.
  if (tab.panes.empty()) return tab.label;
  // A conversation the sidebar does not list (a listed one gets its own row) is named by the tab.
  tab_rows::RowTitle title = tab_rows::tab_title_parts(tab, tab.panes.front(), space_path);
  // Only the text form of the title is used; the other forms fall back to the label.
  if (const auto* text = std::get_if<tab_rows::row_title::Text>(&title)) return text->text;
  return tab.label;
}

// A tab with fewer than two panes is never open. The current split tab is open whatever
// open_folders holds; any other needs its tab_key there, the same key that the caret in
// render_tab_row toggles. So a tab that is open only because it is current folds again when
// another tab is selected.
bool tab_row_open(const Sidebar& s, const api::TabSummary& tab) {
  return tab.panes.size() >= 2 && (tab_is_current(s, tab) || s.open_folders.count(tab_key(tab.id)) > 0);
}

// The space is looked up by the conversation's own space id. When the sidebar does not know that
// space, the row comes back unchanged, without the create button.
gui::Div wrap_create_in_conversation(Sidebar& s, gui::Div row, const api::ConversationSummary& c, gui::Context<Sidebar>& cx) {
  auto space = find_space(s, c.space_id);
  if (!space) return row;
  return add_create_button(std::move(row), "conversation-row." + c.id, "create-in-conversation." + c.id, *space, space->name, cx, 28);
}

// Makes the row both a drag source and a drop target for reordering tabs. The row is taken by
// value and handed back, so callers have to go on with the returned one.
gui::Div tab_drag_and_drop(Sidebar& s, gui::Div row, const api::TabSummary& tab, const std::vector<std::string>& sibling_ids,
                           gui::Context<Sidebar>& cx) {
  // The bar, the drop zone and the drop target are tied together by this one key. If one of them
  // used another key, the bar would no longer belong to the row being hovered.
  const std::string drop_key = "tab:" + tab.id;
  if (auto bar = drop_bar(s, drop_key)) row.child(std::move(*bar));
  register_drop_zone(s, drop_key, tab_drop_zone(sibling_ids, tab.id, tab.space_id));
  // A tab of the same space, other than this one: before in the upper half, after below it.
  DropRule rule = [id = tab.id, sibling_ids](const DragPayload& d, bool upper) -> std::optional<DropPosition> {
    // The rule holds its own copies of the id and the sibling list because it is called after this
    // function has returned. With siblings a, b and c on the row of b, dragging a over the lower
    // half gives After, while dragging b itself or a tab outside the list gives no drop.
    if (d.kind != Kind::Tab || d.id == id) return std::nullopt;
    if (std::find(sibling_ids.begin(), sibling_ids.end(), d.id) == sibling_ids.end()) return std::nullopt;
    return upper ? DropPosition::Before : DropPosition::After;
  };
  return drop_target(make_draggable(std::move(row), {Kind::Tab, tab.id, tab.label}, cx), drop_key, std::move(rule), cx);
}

// Draws one of three shapes: the conversation's row for a single pane with a listed conversation,
// a plain row for any other single pane, and the split row otherwise. All three pass through
// tab_drag_and_drop, so tabs can be reordered whatever they show.
gui::AnyElement render_tab_row(Sidebar& s, const api::SpaceSummary& space, const api::TabSummary& tab,
                               const std::vector<std::string>& sibling_ids, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  const std::string& id = tab.id;
  const std::string key = tab_key(id);
  const std::string group = "tab-row-" + id;
  const bool current = tab_is_current(s, tab);
  const bool split = tab.panes.size() >= 2;
  tab_rows::TabTitleParts parts = tab_rows::tab_number_and_label(tab);
  // Click handlers and menu entries run after this call, when the reference to the tab may no
  // longer hold. They share this one copy instead.
  auto tab_copy = std::make_shared<const api::TabSummary>(tab);
  RowEntries tab_entries = [tab_copy](const Sidebar&, const gui::WeakEntity<Sidebar>& weak) { return tab_menu_entries(*tab_copy, weak); };

  if (!split && !tab.panes.empty()) {
    const api::PaneSummary& pane = tab.panes.front();
    const SpacePlace target{tab.space_id, tab.id, pane.id, space.name};
    // A pane running a conversation the sidebar lists: the row is that conversation's row.
    if (pane.conversation_id)
      if (const api::ConversationSummary* c = find_conversation(s, *pane.conversation_id)) {
        // The title comes from the tab, not from the conversation, so the row keeps the tab's
        // number and label.
        auto row = render_conversation_row(s, *c, row_title_block(key, parts.number, parts.label, std::nullopt), std::nullopt, cx,
                                           pane.id);
        row = wrap_create_in_conversation(s, std::move(row), *c, cx);
        row = tab_drag_and_drop(s, std::move(row), tab, sibling_ids, cx);
        row = add_middle_click(std::move(row), target, cx);
        // Everything that needs a Div has to be done by here: the next step turns the row into an
        // AnyElement for the menu host.
        row.w_full();
        return conversation_menu_host(cx.app(), "conversation." + c->id, gui::AnyElement(std::move(row)), cx.weak_entity(), *c,
                                      open_request_of(target));
      }
    auto row = row_container(gui::SharedString(key));
    row.group(group);
    if (current) select_row(row);
    // The glyph gets the colour of the row behind it. A current row already has the hover colour,
    // so it passes no group; the others pass theirs so that the glyph can follow the row when it
    // is hovered.
    row.child(render_pane_glyph(s, pane, current ? p.hover : p.app, current ? std::nullopt : std::optional<std::string>(group)));
    row.child(row_title_block(key, parts.number, parts.label, std::nullopt));
    if (tab.preview) row.italic();
    row.tooltip(tab_text_tooltip(tab, space.path));
    // The null pane means that the click names the tab only; render_tab_pane_row passes a pane
    // here.
    row.on_click(gui::listener(cx.weak_entity(), [tab_copy](Sidebar& me, const gui::ClickEvent&, gui::Window&, gui::Context<Sidebar>& c) {
      open_space_by_id(me, *tab_copy, nullptr, c);
    }));
    // A tab running a command-line agent stands for its space's work: it carries the space's "+".
    if (pane.tool) row = add_create_button(std::move(row), group, "create-in-tab." + id, space, space.name, cx, 28);
    row = tab_drag_and_drop(s, std::move(row), tab, sibling_ids, cx);
    return with_row_menu(std::move(row), key, target, std::move(tab_entries), cx);
  }

  // A split tab: the most urgent state of its panes on the split glyph, and a caret over its
  // pane rows while it is not the current tab (the current one is always open).
  auto row = row_container(gui::SharedString(key));
  row.group(group);
  if (current) select_row(row);
  // Held as an AnyElement so that the badge below can take the plain icon and put the badged one
  // back in the same variable.
  gui::AnyElement glyph = gui::AnyElement(ui::icon("split-right", current ? p.fg : p.fg_subtle, 14 * z));
  if (auto st = split_tab_state(s, tab.panes)) {
    std::optional<ui::BadgeHover> hover;
    if (!current) hover = ui::BadgeHover{gui::SharedString(group), p.hover};
    // The cast carries the number over unchanged, so PaneState and ui::StatusDotKind must list
    // their states in the same order. A state added to one needs its match at the same place in
    // the other.
    glyph = ui::badged_icon(std::move(glyph), ui::status_dot_for(static_cast<ui::StatusDotKind>(*st), 9 * z), current ? p.hover : p.app,
                            hover);
  }
  row.child(std::move(glyph));
  row.child(row_title_block(key, parts.number, parts.label, std::nullopt));
  // The current tab gets no caret because tab_row_open ignores open_folders for it, so a toggle
  // would have no visible effect.
  if (!current) {
    const bool open = s.open_folders.count(key) > 0;
    row.pr(rems(0.25f));
    row.child(gui::div().id("caret." + key).size(zpx(20)).ml(zpx(-4)).flex_none().flex().items_center().justify_center()
                  .rounded(zpx(4)).cursor_pointer()
                  .hover([h = p.control_active](gui::StyleRefinement& st) { st.bg(h); })
                  .on_click(gui::listener(cx.weak_entity(), [key](Sidebar& me, const gui::ClickEvent&, gui::Window& w,
                                                                  gui::Context<Sidebar>& c) {
                    // The caret sits inside the row, so without this the click would also reach
                    // the row's own handler and open the tab instead of just folding it.
                    w.stop_propagation();
                    toggle_open_folder(me, key, c);
                  }))
                  .child(ui::caret(open)));
  }
  // The selected pane is marked only while the tab is current.
  row.tooltip(layout_preview_tooltip(tab_layout_preview(s, tab, current ? s.shown_pane_id : std::nullopt)));
  row.on_click(gui::listener(cx.weak_entity(), [tab_copy](Sidebar& me, const gui::ClickEvent&, gui::Window&, gui::Context<Sidebar>& c) {
    open_space_by_id(me, *tab_copy, nullptr, c);
  }));
  row = tab_drag_and_drop(s, std::move(row), tab, sibling_ids, cx);
  // The place has no pane, since the menu of a split row is about the whole tab.
  return with_row_menu(std::move(row), key, SpacePlace{tab.space_id, tab.id, std::nullopt, space.name}, std::move(tab_entries), cx);
}

// Draws a pane row below a split tab, either as the row of its listed conversation or as a plain
// one. Neither is registered as a drop target, so panes cannot be reordered through these rows.
gui::AnyElement render_tab_pane_row(Sidebar& s, const api::SpaceSummary& space, const api::TabSummary& tab,
                                    const api::PaneSummary& pane, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  tab_rows::PaneTitleParts parts = tab_rows::pane_number_and_label(pane, tab.naming);
  const std::string key = "pane." + pane.id;
  const std::string group = "pane-row-" + pane.id;
  const SpacePlace target{tab.space_id, tab.id, pane.id, space.name};
  auto tab_copy = std::make_shared<const api::TabSummary>(tab);
  // Built before the branch because both shapes use it. It is moved exactly once, as the
  // conversation branch returns.
  auto title = row_title_block(key, parts.number, parts.primary, parts.secondary);

  if (pane.conversation_id)
    if (const api::ConversationSummary* c = find_conversation(s, *pane.conversation_id)) {
      auto row = render_conversation_row(s, *c, std::move(title), std::nullopt, cx, pane.id);
      row = wrap_create_in_conversation(s, std::move(row), *c, cx);
      // A pane row is no tree drag source: it drags as the page of its space at that pane.
      row = attach_page_drag(false, std::move(row), target, parts.primary);
      row = add_middle_click(std::move(row), target, cx);
      row.w_full();
      // Unlike the call for a single-pane tab, this one also passes copies of the tab and the
      // pane, so the menu host knows which pane of the split the row stands for.
      return conversation_menu_host(cx.app(), "conversation." + c->id, gui::AnyElement(std::move(row)), cx.weak_entity(), *c,
                                    open_request_of(target), std::pair{tab, pane});
    }

  // The tab has to be current as well: shown_pane_id alone does not tell which tab is selected.
  const bool current = tab_is_current(s, tab) && s.shown_pane_id && *s.shown_pane_id == pane.id;
  auto row = row_container(gui::SharedString(key));
  row.group(group);
  if (current) select_row(row);
  row.child(render_pane_glyph(s, pane, current ? p.hover : p.app, current ? std::nullopt : std::optional<std::string>(group)));
  row.child(std::move(title));
  row.tooltip(hint_tooltip(pane.file ? pane.file->name : parts.primary, std::string()));
  auto pane_copy = std::make_shared<const api::PaneSummary>(pane);
  row.on_click(gui::listener(cx.weak_entity(), [tab_copy, pane_copy](Sidebar& me, const gui::ClickEvent&, gui::Window&,
                                                                     gui::Context<Sidebar>& c) {
    // The raw pointer stays valid during the call because the handler itself holds the shared
    // copy.
    open_space_by_id(me, *tab_copy, pane_copy.get(), c);
  }));
  row = attach_page_drag(false, std::move(row), target, parts.primary);
  // The menu starts from the tab's entries and passes them through close_pane_entry with this
  // pane. They are built from the shared copies each time the lambda runs.
  return with_row_menu(std::move(row), key, target,
                       [tab_copy, pane_copy](const Sidebar&, const gui::WeakEntity<Sidebar>& weak) {
                         return close_pane_entry(*tab_copy, *pane_copy, tab_menu_entries(*tab_copy, weak), weak);
                       },
                       cx);
}

}  // namespace sidebar
