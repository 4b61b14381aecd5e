// The workspace switcher's menu: its entries for each selection, what choosing them does, and
// the one open button menu with the switcher's open look.
#include <gtest/gtest.h>

#include "state/changes.h"
#include "state_support.h"
#include "kit/menu.h"
#include "views/menu/draw.h"
#include "views/sidebar/menus.h"

using namespace sidebar;
using namespace sidebar_test;

namespace {

// Labels, "*" for checked, the secondary text in brackets, "[keys]" for a chord.
std::vector<std::string> labels(const Entries& entries) {
  std::vector<std::string> out;
  for (const menu::MenuEntry& e : menu::extend_items(entries)) {
    // A separator is reduced to "-" and its other fields are not looked at.
    if (e.separator) {
      out.push_back("-");
      continue;
    }
    // An unset check mark reads like a cleared one, so a label without "*" may be either. A
    // checked workspace with 4 spaces comes out as "*Demo workspace (4)".
    std::string s = std::string(e.checked.value_or(false) ? "*" : "") + std::string(std::string_view(e.label));
    if (e.detail) s += " (" + std::string(std::string_view(*e.detail)) + ")";
    if (e.key) s += " [" + std::string(*e.key) + "]";
    out.push_back(std::move(s));
  }
  return out;
}

class Switchers : public SidebarTest {
 protected:
  std::optional<gui::Entity<kit::PopupMenu>> open_menu() { return kit::open_menu_of("sidebar-button-menu", t.app()); }
  // Calls the function that opens the menu instead of sending a pointer event. The work it queues
  // is then run, so that callers see the settled state.
  void click_switcher() {
    with_sidebar([](Sidebar& s, gui::Window& w, gui::Context<Sidebar>& c) { open_workspace_menu(s, w, c); });
    t.run_until_parked();
  }
  // The entries are built anew from the current state at each call, so a test can change the
  // sidebar and simply ask again. They get a weak handle, which does not keep the sidebar alive.
  Entries entries() { return workspace_menu_entries(read(), sidebar->downgrade()); }
  // Returns a copy of the submenu's entries, since the list they come from is gone once the loop
  // ends. Without a "Switch workspace" entry the result is empty.
  Entries sub() {
    for (const menu::MenuEntry& e : entries())
      if (std::string_view(e.label) == "Switch workspace") return e.children;
    return {};
  }
};

TEST_F(Switchers, WorkspaceMenuFollowsTheSelection) {
  start();
  EXPECT_EQ(labels(entries()), (std::vector<std::string>{"Settings [g s]", "-", "Switch workspace [o w]"}));
  EXPECT_EQ(labels(sub()), (std::vector<std::string>{"General", "-", "*Demo workspace (4)", "-", "Create workspace…"}));

  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>& c) { s.show_all_workspaces(c); });
  t.run_until_parked();
  EXPECT_EQ(labels(entries()), (std::vector<std::string>{"Switch workspace [o w]"}));  // General has no settings
  EXPECT_EQ(labels(sub()), (std::vector<std::string>{"*General", "-", "Demo workspace (4)", "-", "Create workspace…"}));

  // With no workspaces to list, one row giving the reason takes their place. "General" and "Create
  // workspace…" stay.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.workspaces.clear(); });
  EXPECT_EQ(labels(sub()),
            (std::vector<std::string>{"*General", "-", "Server unreachable (start it, then wait)", "-", "Create workspace…"}));
}

// A hub that answered a workspace list this program cannot read is not unreachable: started
// again it would answer the same.
TEST_F(Switchers, AWorkspaceListThatCannotBeReadIsNotCalledUnreachable) {
  // The JSON is well formed, but a count of 1.5 is no whole number, so the hub has answered and
  // the list still cannot be read.
  route(R"({"method": "GET", "path": "/api/workspaces", "body": [{"id": "w-demo", "name": "Demo", "spaceCount": 1.5}]})");
  start(std::nullopt);
  EXPECT_EQ(labels(sub()), (std::vector<std::string>{"General", "-", "Workspaces could not be read (the server's answer could not be read)",
                                                     "-", "Create workspace…"}));
  // Once the list reads, the workspaces are offered again.
  route(R"({"method": "GET", "path": "/api/workspaces", "body": [{"id": "w-demo", "name": "Demo", "spaceCount": 1}]})");
  // A new route alone reloads nothing. The bump announces the change, and the 300 ms on the clock
  // let the reload that follows come due before the check.
  changes::bump(changes::ChangeTopic::Workspaces);
  t.advance_clock(std::chrono::milliseconds(300));
  t.run_until_parked();
  EXPECT_EQ(labels(sub()), (std::vector<std::string>{"General", "-", "*Demo (1)", "-", "Create workspace…"}));
}

TEST_F(Switchers, ChoosingSettingsOrAWorkspaceSwitches) {
  route(R"({"method": "GET", "path": "/api/workspaces", "status": 200, "body": [
    {"id": "w-demo", "name": "Demo workspace", "spaceCount": 4},
    {"id": "w-other", "name": "Other work", "spaceCount": 0}]})");
  start();
  // Runs an entry's handler as a click would, inside a window update. The handler is dereferenced
  // unchecked, so the entry must have one; a separator won't do.
  auto run = [&](const menu::MenuEntry& e) {
    t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { (*e.on_click)(gui::ClickEvent{}, w, a); });
    t.run_until_parked();
  };
  events.clear();
  run(entries()[0]);
  // Asserted so that a failure stops the test before events[0] is read.
  ASSERT_FALSE(events.empty());
  ASSERT_TRUE(std::holds_alternative<OpenTarget>(events[0]));
  EXPECT_EQ(std::get<OpenTarget>(events[0]).target, SidebarTarget{state::page::Settings{"w-demo"}});

  events.clear();
  // The submenu is kept in a variable because its length and the chosen entry must come from the
  // same list.
  Entries choices = sub();
  // The six rows are General, a separator, the two workspaces, a separator and the create entry,
  // so size - 3 is index 3. A count of 0 is still written out.
  ASSERT_EQ(labels(choices)[choices.size() - 3], "Other work (0)");  // before "Create workspace…"
  run(choices[choices.size() - 3]);
  ASSERT_FALSE(events.empty());
  ASSERT_TRUE(std::holds_alternative<WorkspaceChanged>(events[0]));
  EXPECT_EQ(std::get<WorkspaceChanged>(events[0]).key, "w-other");
  EXPECT_EQ(read().workspace_id, std::optional<std::string>("w-other"));
}

TEST_F(Switchers, OneButtonMenuOpensAndClosesWithTheSwitcher) {
  start();
  click_switcher();
  EXPECT_TRUE(read().workspace_menu_open);
  ASSERT_TRUE(open_menu());
  EXPECT_EQ(open_menu()->read(t.app()).items().size(), 3u);  // "Settings", a separator, "Switch workspace"
  EXPECT_EQ(open_menu()->read(t.app()).options().min_width, menu_draw::zpx(280));  // a fixed width
  EXPECT_EQ(open_menu()->read(t.app()).options().max_width, menu_draw::zpx(280));

  click_switcher();  // a click on the open switcher closes its menu
  EXPECT_FALSE(read().workspace_menu_open);
  EXPECT_FALSE(open_menu());
  EXPECT_FALSE(read().open_menu);

  t.advance_clock(std::chrono::milliseconds(500));  // a while after the menu closed
  click_switcher();
  // The second flag is set by hand, though the workspace switcher opened this menu, to show that
  // the dismissal clears both.
  with_sidebar([](Sidebar& s, gui::Window&, gui::Context<Sidebar>&) { s.host_menu_open = true; });
  auto m = open_menu();
  ASSERT_TRUE(m);
  t.app().update_window(window->id(), [&](gui::Window&, gui::App& a) {
    // The menu is dismissed directly and not through the switcher, so the flags can be cleared
    // only by what the sidebar does when its menu goes away.
    m->update(a, [](kit::PopupMenu& p, gui::Context<kit::PopupMenu>& c) { p.dismiss(false, c); });
  });
  t.run_until_parked();
  EXPECT_FALSE(read().workspace_menu_open);  // any dismissal clears both switchers
  EXPECT_FALSE(read().host_menu_open);
  EXPECT_FALSE(read().open_menu);
}

TEST_F(Switchers, TabStripKeepsAtLeastTwoTabsShown) {
  start();
  // The entries are built once and reused to the end. Their state is a function that reads the
  // sidebar when called, so state_of follows each choice without a rebuild.
  Entries menu = tabs_menu_entries(read(), sidebar->downgrade());
  auto state_of = [&](std::size_t i) {
    menu::RowState st = (*menu[i].state)(t.app());
    return std::string(st.checked ? "on" : "off") + (st.disabled ? " fixed" : "");
  };
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_TRUE(menu[0].header);
  EXPECT_EQ(std::string_view(menu[0].label), "Tabs");
  EXPECT_EQ(std::string_view(menu[4].label), "Processes and containers");
  auto choose = [&](std::size_t i) {
    t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) { (*menu[i].on_click)(gui::ClickEvent{}, w, a); });
    t.run_until_parked();
  };
  choose(2);  // agents
  choose(3);  // pulls
  // Two of the four tabs are hidden now, which is the limit. The two still shown turn "fixed",
  // while a hidden one stays enabled so that it can come back.
  EXPECT_EQ(read().prefs.hidden_tabs, (std::vector<std::string>{"agents", "pulls"}));
  EXPECT_EQ(state_of(1), "on fixed");
  EXPECT_EQ(state_of(2), "off");
  EXPECT_EQ(state_of(4), "on fixed");
  // This runs the handler even though the row is disabled, so the refusal must lie in the handler
  // and not just in the row's look.
  choose(1);  // a third tab cannot go
  EXPECT_EQ(read().prefs.hidden_tabs, (std::vector<std::string>{"agents", "pulls"}));
  choose(2);  // agents back
  EXPECT_EQ(read().prefs.hidden_tabs, (std::vector<std::string>{"pulls"}));
  // Three tabs are shown again, so one may be hidden and the row is no longer fixed.
  EXPECT_EQ(state_of(1), "on");

  sidebar.reset();
  EXPECT_EQ(state_of(1), "on");  // the sidebar gone: drawn checked and enabled
}

}  // namespace
