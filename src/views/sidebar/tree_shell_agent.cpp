/*
 * Draws the row of an agent running in a plain terminal pane: its record becomes a tree row item,
 * then a row element, which is wrapped with a context menu. The key made from the pane id links
 * the row, its glyph, the badge's hover group and the menu. The click and the menu keep copies of
 * ids and look the space up again when they run, because the listing may have changed since the
 * row was drawn.
 */
#include "state/agent_status.h"
#include "views/sidebar/agents_section.h"
#include "views/sidebar/open.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/tree_menus.h"
#include "views/sidebar/tree_row.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"

namespace sidebar {

namespace {

// The code is the number handed to `status_dot`. With no default case, compilers can warn about an
// activity left out; a value outside the enum falls through and reads as idle.
std::uint8_t activity_code(api::AgentActivity a) {
  switch (a) {
    case api::AgentActivity::Idle: return 0;
    case api::AgentActivity::Working: return 1;
    case api::AgentActivity::Blocked: return 2;
  }
  return 0;
}

// The tool's name as the agent lists call a shell agent ("Claude" for "claude").
std::string tool_name(const api::ShellAgent& a) { return agents::tool_label(a.tool); }

}  // namespace

// The name the agent lists, Home and the boards give it: a tab the user named is called so there too.
std::string shell_agent_title(const api::ShellAgent& a) { return agents::shell_agent_title(a); }

gui::AnyElement render_shell_agent_row(Sidebar& s, const api::ShellAgent& a, std::optional<std::string> subtitle,
                                       gui::Context<Sidebar>& cx) {
  const auto& p = ui::pal();
  float z = ui::zoom();
  const std::string* space = selected_space_id(s);
  const std::string* tab = selected_tab_id(s);
  // Either pointer may be null, so each is tested before it is read. The pane is not compared: two
  // agents in panes of the selected tab both appear selected.
  bool selected = space && *space == a.space_id && tab && *tab == a.tab_id;
  std::string key = "shell-agent." + a.pane_id;
  std::optional<ui::BadgeHover> ring;
  // The group name must equal the one `tree_row_element` builds from the same key, or the badge's
  // backing would not follow the row's hover colour. A selected row has that colour already and
  // needs no change.
  if (!selected) ring = ui::BadgeHover{"tree-row." + key, p.hover};
  auto logo = ui::badged_icon(ui::tool_logo(a.tool, 14 * z), ui::status_dot(activity_code(a.activity), 9 * z),
                              selected ? p.hover : p.app, ring);
  agent_status::AgentStatusInput in;
  in.activity = a.activity;
  auto status = agent_status::summarize(a.tool, agent_tool::lookup(a.tool).name, in);
  auto glyph = entity_icon::glyph(std::move(logo), gui::SharedString("glyph." + key), status);

  TreeRowItem item = tree_row_item(key, std::move(glyph), shell_agent_title(a));
  item.subtitle = std::move(subtitle);
  item.selected = selected;
  item.tooltip = tool_name(a) + " \u00b7 started in terminal " + a.location;
  // The captures are copies, since `a` is a reference that need not live until the click.
  item.on_click = [weak = cx.weak_entity(), space_id = a.space_id, tab_id = a.tab_id](const gui::ClickEvent&, gui::Window&,
                                                                                      gui::App& app) {
    weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c) {
      // Only a space the sidebar still shows is opened.
      if (!find_space(me, space_id)) return;
      open_space(me, space_id, tab_id, std::nullopt, std::nullopt, c);
    });
  };
  // The id stands in for the name while the space is not found, so the menu's place always has a
  // name.
  std::string name = a.space_id;
  if (auto sp = find_space(s, a.space_id)) name = sp->name;
  SpacePlace place{a.space_id, a.tab_id, a.pane_id, name};
  std::string tab_id = a.tab_id, pane_id = a.pane_id, space_id = a.space_id;
  // The entries depend on what still exists when the builder runs. Pane found: the close entry
  // together with the tab's entries; tab found without the pane: the tab's entries alone; space or
  // tab gone: an empty list.
  return with_row_menu(tree_row_element(std::move(item)), key, place,
                       [space_id, tab_id, pane_id](const Sidebar& sb, const gui::WeakEntity<Sidebar>& weak) {
                         Entries out;
                         auto sp = find_space(sb, space_id);
                         if (!sp) return out;
                         for (const auto& t : sp->tabs) {
                           if (t.id != tab_id) continue;
                           for (const auto& pane : t.panes) {
                             if (pane.id == pane_id) return close_pane_entry(t, pane, tab_menu_entries(t, weak), weak);
                           }
                           return tab_menu_entries(t, weak);
                         }
                         return out;
                       },
                       cx);
}

}  // namespace sidebar
