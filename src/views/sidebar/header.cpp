// The header row (host and workspace switchers, search and create buttons) and the strip of
// content tabs.
#include <algorithm>
#include <array>
#include <span>
#include <unordered_set>
#include <utility>

#include "remote/connection.h"
#include "hosts/registry_hub.h"
#include "views/hosts/profile.h"
#include "state/forge_wording.h"
#include "state/issues/start.h"
#include "state/sidebar/pull_tree.h"
#include "views/sidebar/app_tables.h"
#include "views/sidebar/lookups.h"
#include "views/sidebar/menu_create.h"
#include "views/sidebar/menus.h"
#include "views/sidebar/pulls_section.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/render_parts.h"
#include "views/sidebar/running.h"
#include "views/ui/common.h"
#include "views/ui/extras.h"
#include "views/ui/entity_icons.h"
#include "views/ui/icons.h"
#include "views/ui/location_chips.h"
#include "views/ui/status.h"

namespace sidebar {

using gui::px;
using gui::rems;

namespace {

// A tab's position here is its number: content_tab, the kinds list and the switch in
// render_content_tabs all use it, while hidden_tabs stores the names. Moving a name without moving
// its case in that switch would hide one tab and draw another.
constexpr std::array<std::string_view, 4> kTabNames = {"spaces", "agents", "pulls", "running"};

// Common base of the host, search and create buttons. relative_() makes the button the frame of
// its absolute children; the host and create buttons need that for the probe that covers them and
// reports their bounds.
gui::Div round_button(gui::SharedString id) {
  auto d = gui::div();
  d.id(std::move(id)).relative_().flex_none().size(zpx(28)).flex().items_center().justify_center().rounded(px(9999))
      .cursor_pointer().hover([bg = colors().hover](gui::StyleRefinement& s) { s.bg(bg); });
  return d;
}

// A name in hidden_tabs that matches no entry of kTabNames has no effect on the strip.
bool hidden(const Sidebar& s, std::string_view name) {
  return std::find(s.prefs.hidden_tabs.begin(), s.prefs.hidden_tabs.end(), name) != s.prefs.hidden_tabs.end();
}

// The workspace's agents by state: its conversations with an open terminal and its shell agents,
// in the spaces shown. Counted again only when the sidebar's data changed.
const TabAgentCounts& agent_counts(Sidebar& s) {
  auto& cells = frame_cells(s);
  // The cached pair keeps the data_changes value it was counted at. A change to the conversations,
  // shell agents or shown spaces that leaves data_changes alone would keep the old counts on the
  // tab.
  if (cells.agent_counts && cells.agent_counts->first == cells.data_changes) return cells.agent_counts->second;
  // Holds views of the spaces' own id strings, so the set must not outlive a change to the
  // listings.
  std::unordered_set<std::string_view> shown;
  for_each_space(s, [&](const api::SpaceSummary& sp) { shown.insert(sp.id); });
  TabAgentCounts n;
  // Any state other than Blocked and Working lands in idle, so the three numbers add up to all the
  // agents counted.
  auto add = [&](api::AgentActivity a) {
    if (a == api::AgentActivity::Blocked) ++n.blocked;
    else if (a == api::AgentActivity::Working) ++n.working;
    else ++n.idle;
  };
  // A conversation without an open terminal is left out whatever its activity; shell agents need
  // only a shown space.
  for (const auto& c : s.conversations)
    if (c.terminal_open && shown.count(c.space_id)) add(c.activity);
  for (const auto& a : s.shell_agents)
    if (shown.count(a.space_id)) add(a.activity);
  cells.agent_counts = std::pair(cells.data_changes, n);
  // The reference points into the frame cell and holds until the next recount replaces the pair.
  return cells.agent_counts->second;
}

}  // namespace

// Joins the counts that are not zero: (1, 2, 0) gives "1 needs you · 2 working", and (2, 0, 3)
// gives "2 need you · 3 idle". With three zeros the text is empty, so the caller has to choose its
// own wording for that case.
std::string agents_summary_text(std::uint64_t blocked, std::uint64_t working, std::uint64_t idle) {
  std::string out;
  // The separator goes in front of a part only when another precedes it, so a skipped count leaves
  // no stray dot.
  auto part = [&](std::string text) {
    if (!out.empty()) out += " · ";
    out += text;
  };
  if (blocked) part(std::to_string(blocked) + (blocked == 1 ? " needs you" : " need you"));
  if (working) part(std::to_string(working) + " working");
  if (idle) part(std::to_string(idle) + " idle");
  return out;
}

namespace {

}  // namespace

// Reads the sidebar's state for this draw only. The click handlers keep a weak handle and look at
// the state again when they run, since it may have changed, or the sidebar may be gone, by then.
gui::AnyElement render_header(Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
  const auto& c = colors();
  auto weak = cx.weak_entity();
  auto& cells = frame_cells(s);

  // Host switcher.
  corvex::remote::Host host = shown_host(s);
  std::string label = corvex::remote::host_profile::display_label(host);
  // The suffix reaches both the tooltip and the icon's name, as both are set from this label.
  if (host.id == "local") label += " (this computer)";
  auto host_sw = round_button("host-switcher");
  // An open menu swaps the tooltip for the active background, so the tooltip does not cover the
  // menu.
  if (s.host_menu_open) host_sw.bg(c.control_active);
  else host_sw.tooltip_text(gui::SharedString(label));
  // Drawn as the host menu and the hosts page draw it: this computer with its hub's picture and look.
  corvex::remote::registry::HostLook look = corvex::remote::registry::host_icon(host);
  entity_icon::EntityIcon host_icon;
  if (look.appearance) host_icon.appearance = *look.appearance;
  host_icon.name = label;
  host_icon.image = look.picture;
  host_icon.kind = entity_icon::EntityIconKind::Host;
  // The probe fills the button and writes its bounds straight into the shared frame cells, without
  // going through a Sidebar update.
  host_sw.child(entity_icon::icon_element(host_icon, 14 * ui::zoom()))
      .child(gui::probe([cell = s.frame_cells](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) { cell->host_switcher = b; })
                 .absolute().inset(px(0)))
      .capture_mouse_down(gui::MouseButton::Left, [weak](const gui::MouseDownEvent&, gui::Window&, gui::App& app) {
        // Stored in the capture phase of the press, before later handling of the same press can
        // close the menu and lose the fact that it was open.
        weak.update(app, [](Sidebar& me, gui::Context<Sidebar>&) { frame_cells(me).host_pressed_open = me.host_menu_open; });
      })
      .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) {
          // Open at the press but closed now means the press itself dismissed the menu, so opening
          // it again would make it impossible to close from its own button. Closed at the press
          // leaves the flag false and the click opens the menu. The exchange resets the flag, so a
          // later click without a mouse press is not swallowed.
          if (std::exchange(frame_cells(me).host_pressed_open, false) && !me.host_menu_open) return;
          open_host_menu(me, w, c2);
        });
      });

  // Workspace switcher.
  std::string ws_label = "corvex";
  // Fallback label and avatar, kept when no workspace is chosen or the chosen one is not known
  // yet.
  gui::AnyElement glyph = entity_icon::avatar(ws_label, nullptr, 16 * ui::zoom(), 11 * ui::zoom());
  if (s.all_workspaces) {
    ws_label = "General";
    glyph = gui::div().size(zpx(16)).flex_none().rounded(zpx(4)).bg(c.control_active).flex().items_center()
                .justify_center().child(ui::icon("general", c.fg, 12 * ui::zoom()));
  } else if (s.workspace_id) {
    if (WorkspaceEntry w = workspace_entry(s, *s.workspace_id); w.known) {
      ws_label = w.name;
      glyph = entity_icon::icon_element(ui::workspace_icon(w), 16 * ui::zoom());
    }
  }
  // min_w(0) lets the switcher shrink below its text's width; without it the label inside could
  // not truncate.
  auto ws = gui::div();
  ws.id("workspace-switcher").relative_().min_w(px(0)).flex().items_center().h(zpx(28)).rounded(zpx(10)).px_(zpx(4))
      .gap(zpx(2)).font_weight(gui::FontWeight::Medium).text_color(c.fg).cursor_pointer()
      .hover([bg = c.hover](gui::StyleRefinement& st) { st.bg(bg); });
  if (s.workspace_menu_open) ws.bg(c.hover);
  else ws.tooltip_text(gui::SharedString(ws_label));
  ws.child(std::move(glyph))
      .child(gui::div().flex_grow(1).min_w(px(0)).truncate().child(gui::SharedString(ws_label)))
      .child(ui::icon("chevron-down", c.fg_subtle, 12 * ui::zoom()))
      .child(gui::probe([cell = s.frame_cells](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) { cell->workspace_switcher = b; })
                 .absolute().inset(px(0)))
      .capture_mouse_down(gui::MouseButton::Left, [weak](const gui::MouseDownEvent&, gui::Window&, gui::App& app) {
        weak.update(app, [](Sidebar& me, gui::Context<Sidebar>&) { frame_cells(me).workspace_pressed_open = me.workspace_menu_open; });
      })
      .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) {
          // Same rule as the host switcher, with a flag of its own so that a press on one button
          // cannot affect the other's click.
          if (std::exchange(frame_cells(me).workspace_pressed_open, false) && !me.workspace_menu_open) return;
          open_workspace_menu(me, w, c2);
        });
      });

  auto search = round_button("search");
  // Only emits the event; whoever listens to the sidebar shows the search.
  search.tooltip_text("Search (Ctrl+K)").child(ui::icon("search", c.fg_subtle, 14 * ui::zoom()))
      .on_click(on_sidebar(weak, [](Sidebar&, gui::Context<Sidebar>& c2) { c2.emit(SidebarEvent(ToggleSearch{})); }));
  auto create = round_button("create");
  // No tooltip over an open button menu.
  if (!s.open_menu) create.tooltip(ui::sidebar_tooltip("Create"));
  create.child(ui::icon("plus", c.fg_subtle, 14 * ui::zoom()))
      .child(gui::probe([cell = s.frame_cells](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App&) { cell->create = b; })
                 .absolute().inset(px(0)))
      .on_click([weak](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
        weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) { open_header_create_menu(me, w, c2); });
      });
  (void)cells;

  auto left = gui::div();
  // Both this group and the wrapper around the workspace switcher may shrink, while the host
  // button, the slash and the right group may not. A long name therefore gives up its own space
  // instead of pushing the buttons out.
  left.flex().min_w(px(0)).items_center().child(std::move(host_sw))
      .child(gui::div().flex_none().ml(zpx(2)).mr(zpx(3)).text_color(c.fg_faint).child("/"))
      .child(gui::div().flex().min_w(px(0)).child(std::move(ws)));
  auto right = gui::div();
  right.flex().flex_none().items_center().child(std::move(search)).child(std::move(create));
  auto row = gui::div();
  // The workspace's name takes what the buttons leave: the right end lines up with the list's
  // (0.5 rem), the groups touch and the switcher's parts sit close, so a name of a usual length
  // ("Demo workspace") fits the default width; a longer one ends in "…".
  row.flex_none().flex().items_center().justify_between().h(zpx(32)).pl(zpx(13)).pr(rems(0.5f))
      .child(std::move(left)).child(std::move(right));
  return row;
}

// Chooses the current tab, builds one item for each tab not hidden, and wraps the strip in its
// context menu. It may write content_tab while drawing.
gui::AnyElement render_content_tabs(Sidebar& s, gui::Window&, gui::Context<Sidebar>& cx) {
  const auto& c = colors();
  // A hidden current tab gives way to the first tab still shown.
  if (s.content_tab >= kTabNames.size() || hidden(s, kTabNames[s.content_tab])) {
    // The replacement is stored, so showing the hidden tab again later does not return to it. With
    // all tabs hidden nothing is replaced and the strip is empty.
    for (std::uint8_t i = 0; i < kTabNames.size(); ++i)
      if (!hidden(s, kTabNames[i])) {
        s.content_tab = i;
        break;
      }
  }
  // Maps a place in the strip to a tab number. With "agents" hidden it is {0, 2, 3}, so the second
  // item in the strip is tab 2.
  std::vector<std::uint8_t> kinds;
  for (std::uint8_t i = 0; i < kTabNames.size(); ++i)
    if (!hidden(s, kTabNames[i])) kinds.push_back(i);

  // What needs the user: the review, attention and ready buckets.
  std::uint64_t pulls = 0;
  std::string attention = "loading";
  // Without a summary the count stays 0 and the tooltip says "loading", which keeps "not known
  // yet" apart from "Nothing needs you". Buckets of 1, 2 and 0 give a count of 3.
  if (auto summary = pulls::workspace_summary(s)) {
    pulls = (*summary)[0] + (*summary)[1] + (*summary)[2];
    attention = ::pulls::counts_summary((*summary)[0], (*summary)[1], (*summary)[2]);
    if (attention.empty()) attention = "Nothing needs you";
  }
  // Stays empty until pull requests are loaded; the label is then worded for no groups at all.
  std::span<const api::PullRequestGroup> groups;
  if (const auto* v = s.pull_requests.value()) groups = *v;
  const std::string pulls_label(review_wording::for_forges(groups, false).title_plural);
  const std::uint64_t running = sidebar::running::active_count(s);

  std::vector<SidebarTabItem> items;
  // A place in the strip, not a tab number, as the items are numbered without the hidden tabs.
  std::size_t selected = 0;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    std::uint8_t k = kinds[i];
    bool on = k == s.content_tab;
    if (on) selected = i;
    gui::Hsla ic = on ? c.fg : c.fg_subtle;
    SidebarTabItem item;
    switch (k) {
      case 0:
        item = {"tab-Spaces", "Spaces", ui::icon("space", ic, 14 * ui::zoom()), 0, ic};
        break;
      case 1: {
        const TabAgentCounts& n = agent_counts(s);
        // With no agents the tab has a plain icon and a plain tooltip, which also avoids a
        // trailing "·" before an empty summary.
        bool any = n.blocked + n.working + n.idle > 0;
        std::string tip = any ? "Agents · " + agents_summary_text(n.blocked, n.working, n.idle) : "Agents";
        gui::AnyElement icon = ui::icon("bot", ic, 14 * ui::zoom());
        if (any) {
          // The badge cuts its ring out of the tab's own background.
          std::uint8_t state = n.blocked ? 2 : n.working ? 1 : 0;
          icon = ui::badged_icon(std::move(icon), ui::status_dot(state, 9 * ui::zoom()), on ? c.control_active : c.control);
        }
        // Idle agents show in the tooltip but not in the number: 1 blocked, 2 working and 3 idle
        // give 3. The dot follows the most urgent state, here blocked.
        item = {"tab-Agents", gui::SharedString(tip), std::move(icon), n.blocked + n.working, ic};
        break;
      }
      case 2:
        // The id is built from the label, so it changes along with the forges' wording.
        item = {gui::SharedString("tab-" + pulls_label), gui::SharedString(pulls_label + " · " + attention),
                ui::icon("pull-request", ic, 14 * ui::zoom()), pulls, c.done};
        break;
      default:
        item = {"tab-Run", gui::SharedString("Processes and containers · " + std::to_string(running) + " running"),
                ui::icon("container", ic, 14 * ui::zoom()), running, c.done};
        break;
    }
    items.push_back(std::move(item));
  }
  auto weak = cx.weak_entity();
  // The handler outlives this draw, so it owns a copy of kinds. That copy matches the strip the
  // user clicked, even if the hidden tabs have changed since.
  TabClick click = [weak, kinds](std::size_t i, gui::Window&, gui::App& app) {
    if (i >= kinds.size()) return;
    weak.update(app, [&](Sidebar& me, gui::Context<Sidebar>& c2) {
      me.content_tab = kinds[i];
      c2.notify();
    });
  };
  auto strip = tab_strip("sidebar-tabs", std::move(items), selected, std::move(click));
  // A right click shows or hides the tabs. The menu's wrapper does not stretch what it holds: the
  // strip spans it.
  auto spanned = gui::div().w_full().pr(rems(0.75f)).flex().flex_col().child(std::move(strip));
  return context_menu_host(cx.app(), "sidebar-tabs", gui::AnyElement(std::move(spanned)), weak,
                           [](const Sidebar& me, const gui::WeakEntity<Sidebar>& h) { return tabs_menu_entries(me, h); });
}

}  // namespace sidebar
