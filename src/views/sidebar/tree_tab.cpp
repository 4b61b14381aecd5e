#include <algorithm>

#include "state/workbench/titles.h"
#include "views/sidebar/create_buttons.h"
#include "views/sidebar/drops.h"
#include "views/sidebar/open.h"
#include "views/sidebar/tree.h"
#include "views/sidebar/tree_drag.h"
#include "views/sidebar/tree_parts.h"
#include "views/sidebar/tree_folds.h"
#include "views/sidebar/tree_agent_card.h"
#include "views/sidebar/tree_hover.h"
#include "views/sidebar/tabs.h"
#include "views/sidebar/tree_preview.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/status.h"

namespace sidebar {

using gui::px;
using gui::rems;
using ui::zpx;
using Kind = DragPayload::Kind;

namespace {

std::uint8_t activity_code(api::AgentActivity a) {
  switch (a) {
    case api::AgentActivity::Idle: return 0;
    case api::AgentActivity::Working: return 1;
    case api::AgentActivity::Blocked: return 2;
  }
  return 0;
}

// The most urgent state among the panes: blocked, then working, then idle.
std::optional<api::AgentActivity> urgent_state(const api::TabSummary& tab) {
  std::optional<api::AgentActivity> out;
  auto rank = [](api::AgentActivity a) { return a == api::AgentActivity::Blocked ? 2 : a == api::AgentActivity::Working ? 1 : 0; };
  for (const auto& pane : tab.panes) {
    if (pane.activity && (!out || rank(*pane.activity) > rank(*out))) out = pane.activity;
  }
  return out;
}

gui::AnyElement glyph(std::string_view icon, std::optional<api::AgentActivity> state, gui::Hsla colour, bool current) {
  const auto& p = ui::pal();
  float z = ui::zoom();
  auto main = ui::icon(icon, colour, 14 * z);
  if (!state) return main;
  return ui::badged_icon(std::move(main), ui::status_dot(activity_code(*state), 9 * z), current ? p.hover : p.app);
}

gui::AnyElement title_block(const std::string& key, const tab_rows::TabTitleParts& parts) {
  const auto& p = ui::pal();
  auto block = gui::div().flex().min_w_0().items_center().gap(rems(0.25f));
  if (parts.number) block.child(gui::div().id(key + ".number").flex_none().text_color(p.fg_faint).child(*parts.number));
  block.child(gui::div().id(key + ".label").min_w_0().truncate().child(parts.label));
  return gui::AnyElement(std::move(block));
}

}  // namespace

// What resting on a single-pane tab row tells: the file it shows, the command an agent runs in a
// terminal, else the tab's label (the space's folder for a tab named by its number).
std::string single_tab_tooltip(const api::TabSummary& tab, const std::string& space_path) {
  if (tab.panes.empty()) return tab.label;
  const api::PaneSummary& pane = tab.panes.front();
  if (pane.file) return pane.file->name;
  if (pane.conversation_id) return tab.label;
  if (pane.tool) return (pane.title ? *pane.title : *pane.tool) + " \u00b7 started in terminal " + tab.label;
  return tab.label_source == api::LabelSource::Number ? space_path : tab.label;
}

gui::Div pane_row_element(const Sidebar& s, const api::TabSummary& tab, const api::PaneSummary& pane,
                          const std::string& space_id, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  tab_rows::PaneTitleParts parts = tab_rows::pane_number_and_label(pane, tab.naming);
  std::string key = "pane." + pane.id;
  auto row = gui::div().id(key).group("pane-row-" + pane.id).flex().flex_none().items_center().gap(rems(0.5f)).h(zpx(28))
                 .rounded(zpx(6)).px_(rems(0.5f)).text_size(zpx(13)).text_color(p.fg_subtle).cursor_pointer()
                 .hover([h = p.hover, fg = p.fg_muted](gui::StyleRefinement& st) { st.bg(h).text_color(fg); });
  row.child(render_pane_glyph(s, pane, p.app, "pane-row-" + pane.id));
  if (parts.number) row.child(gui::div().id(key + ".number").flex_none().text_color(p.fg_faint).child(*parts.number));
  row.child(gui::div().id(key + ".label").min_w_0().truncate().child(parts.primary));
  row.on_click(gui::listener(cx.weak_entity(), [space_id, tab = tab.id, pane = pane.id](Sidebar& me, const gui::ClickEvent&,
                                                                                       gui::Window& w, gui::Context<Sidebar>& c) {
    w.stop_propagation();
    open_space(me, space_id, tab, pane, std::nullopt, c);
  }));
  return row;
}

bool tab_row_open(const Sidebar& s, const api::TabSummary& tab) {
  const std::string* selected = selected_tab_id(s);
  bool current = selected && *selected == tab.id;
  return tab.panes.size() >= 2 && (current || s.open_folders.count("tab." + tab.id) > 0);
}

gui::Div tab_row_element(Sidebar& s, const api::SpaceSummary& space, const api::TabSummary& tab,
                         const std::vector<std::string>& sibling_ids, gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  const std::string& id = tab.id;
  std::string key = "tab." + id;
  const std::string* selected = selected_tab_id(s);
  bool current = selected && *selected == id;
  bool split = tab.panes.size() >= 2;
  bool open = split && (current || s.open_folders.count(key) > 0);
  tab_rows::TabTitleParts parts = tab_rows::tab_number_and_label(tab);

  auto row = gui::div().id(key).group("tab-row-" + id).relative_().flex().flex_none().items_center().gap(rems(0.5f))
                 .h(zpx(28)).rounded(zpx(6)).px_(rems(0.5f)).text_size(zpx(13)).font_weight(gui::FontWeight::Medium)
                 .text_color(p.fg_subtle).cursor_pointer()
                 .hover([h = p.hover, fg = p.fg_muted](gui::StyleRefinement& st) { st.bg(h).text_color(fg); });
  if (current) row.bg(p.hover).text_color(p.fg);
  gui::Hsla icon_colour = current ? p.fg : p.fg_subtle;
  if (split) {
    row.child(glyph("split-right", urgent_state(tab), icon_colour, current));
  } else {
    if (tab.panes.empty()) row.child(ui::icon("terminal", p.fg_subtle, 14 * ui::zoom()));
    else row.child(render_pane_glyph(s, tab.panes.front(), current ? p.hover : p.app,
                                     current ? std::nullopt : std::optional<std::string>("tab-row-" + id)));
  }
  row.child(title_block(key, parts));
  if (split && !current) {
    const std::string& folder = key;
    row.pr(rems(0.25f));
    row.child(gui::div().id("caret." + folder).size(zpx(20)).ml(zpx(-4)).flex_none().flex().items_center().justify_center()
                  .rounded(zpx(4)).cursor_pointer()
                  .hover([h = p.control_active](gui::StyleRefinement& st) { st.bg(h); })
                  .on_click(gui::listener(cx.weak_entity(), [folder](Sidebar& me, const gui::ClickEvent&, gui::Window& w,
                                                                     gui::Context<Sidebar>& c) {
                    w.stop_propagation();
                    toggle_open_folder(me, folder, c);
                  }))
                  .child(ui::caret(open)));
  }
  if (split) {
    // The selected pane is marked only while the tab is current.
    auto preview = tab_layout_preview(s, tab, current ? s.shown_pane_id : std::nullopt);
    row.tooltip(layout_preview_tooltip(std::move(preview)));
  }
  if (tab.preview) row.italic();
  row.on_click(gui::listener(cx.weak_entity(), [space_id = space.id, id](Sidebar& me, const gui::ClickEvent&, gui::Window&,
                                                                         gui::Context<Sidebar>& c) {
    open_space(me, space_id, id, std::nullopt, std::nullopt, c);
  }));

  std::string drop_key = "tab:" + id;
  if (auto bar = drop_bar(s, drop_key)) row.child(std::move(*bar));
  // A row that stands for one agent gets its card after the pointer rests on it.
  const api::PaneSummary* only = !split && !tab.panes.empty() ? &tab.panes.front() : nullptr;
  const api::ConversationSummary* conversation =
      only && only->conversation_id ? find_conversation(s, *only->conversation_id) : nullptr;
  if (conversation) {
    std::optional<std::string> branch = space.git ? space.git->branch : std::nullopt;
    render_agent_card(s, row, *conversation, file_label(space.path, branch, s.preferences), key, cx);
  } else if (only && (only->conversation_id || only->tool)) {
    track_hover(row, key, cx);
  }
  // The agent's card is the hover of a row that stands for a listed agent; other rows tell in a hint.
  if (!split && !conversation) row.tooltip(tab_text_tooltip(tab, space.path));
  // A tab running a command-line agent stands for its space's work: it carries the space's "+".
  if (only && only->tool) row = add_create_button(std::move(row), "tab-row-" + id, "create-in-tab." + id, space, space.name, cx, 28);
  register_drop_zone(s, drop_key, tab_drop_zone(sibling_ids, id, space.id));
  DropRule rule = [id, sibling_ids](const DragPayload& d, bool upper) -> std::optional<DropPosition> {
    if (d.kind != Kind::Tab || d.id == id) return std::nullopt;
    if (std::find(sibling_ids.begin(), sibling_ids.end(), d.id) == sibling_ids.end()) return std::nullopt;
    return upper ? DropPosition::Before : DropPosition::After;
  };
  return drop_target(make_draggable(std::move(row), {Kind::Tab, id, tab.label}, cx), drop_key, std::move(rule), cx);
}

gui::AnyElement render_tab_row(Sidebar& s, const api::SpaceSummary& space, const api::TabSummary& tab,
                               const std::vector<std::string>& sibling_ids, gui::Context<Sidebar>& cx) {
  auto row_el = tab_row_element(s, space, tab, sibling_ids, cx);
  if (!tab_row_open(s, tab)) return gui::AnyElement(std::move(row_el));
  std::vector<gui::AnyElement> panes;
  for (const auto& pane : tab.panes) panes.push_back(gui::AnyElement(pane_row_element(s, tab, pane, space.id, cx)));
  return gui::AnyElement(gui::div().flex().flex_col().gap(px(1)).child(std::move(row_el)).child(render_children_column(std::move(panes))));
}

}  // namespace sidebar
