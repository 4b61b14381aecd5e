// The spaces section draws the workspace tree in its one virtual list: the tree's rows, its
// selection (the page shown), its folds and its drops.
#include <gtest/gtest.h>

#include "../support/scene_text.h"
#include "view_support.h"
#include "views/menu/menu.h"
#include "views/sidebar/render_parts.h"
#include "views/ui/page_link.h"

using namespace sidebar;
using namespace sidebar_view_test;
using namespace std::chrono_literals;

namespace {

using TreeFrame = SidebarViewTest;

std::string writes() {
  std::string out;
  json::Value log = hub().requests();
  for (const auto& e : log.as_array()) {
    const std::string& method = e.find("method")->as_string();
    if (method == "GET") continue;
    const json::Value* body = e.find("body");
    out += method + " " + e.find("path")->as_string() + " " + (body && body->is_string() ? body->as_string() : "") + ";";
  }
  return out;
}

TEST_F(TreeFrame, TheSectionShowsTheTreeAndItsSelectionIsThePageShown) {
  start();
  for (const char* id : {"group.g-product", "row.s-web", "tab.t-web-1", "row.s-web-fix", "row.s-api"}) {
    EXPECT_TRUE(shown(id)) << id;
  }
  EXPECT_FALSE(shown("row.s-notes"));  // the documents space is not part of the tree
  // Rows span the column, menus and all.
  EXPECT_GT(window->bounds_of("row.s-web")->size.width.value, 200);

  click("conversation.c-login");
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::Space{"s-web"}));
  EXPECT_EQ(read().shown_tab_id, std::optional<std::string>("t-web-2"));
  // Folded, the group keeps the space of the tab shown, with that tab only.
  click("group.g-product");
  EXPECT_TRUE(shown("row.s-web"));
  EXPECT_TRUE(shown("conversation.c-login"));
  EXPECT_FALSE(shown("tab.t-web-1"));
  EXPECT_FALSE(shown("row.s-api"));
  // So does the folded section.
  click("group.g-product");
  click("section-header-spaces");
  EXPECT_TRUE(shown("conversation.c-login"));
  EXPECT_FALSE(shown("group.g-product"));
  EXPECT_FALSE(shown("row.s-api"));
}

TEST_F(TreeFrame, DraggingAGroupedSpaceOffersTheUngroupZoneAndDropsGoToTheHub) {
  start();
  draw();
  auto from = window->center_of("row.s-api");
  auto header = *window->bounds_of("group.g-product");
  gui::Point<gui::Pixels> upper{header.origin.x + gui::px(40), header.origin.y + header.size.height * 0.25f};
  window->simulate_drag_to(from, upper, false);
  t.run_until_parked();
  EXPECT_TRUE(shown("ungroup-zone"));
  EXPECT_EQ(read().drop_target, (DropTarget{"group-header:g-product", DropPosition::Before}));
  hub().control("DELETE", "/__fixture/requests");
  window->simulate_mouse_up(upper);
  t.run_until_parked();
  EXPECT_EQ(writes(), R"(POST /api/spaces/s-api/group {"groupId":null,"index":0};)");
  EXPECT_FALSE(read().drop_target);
  EXPECT_FALSE(read().drag);
  EXPECT_FALSE(shown("ungroup-zone"));
}

}  // namespace

namespace {

TEST_F(TreeFrame, RowsOpenTheirMenusAndANewTabWithTheOtherButtons) {
  start();
  struct Case {
    const char* menu;
    const char* entry;
    bool new_tab;
  };
  const Case cases[] = {
      {"context-menu-row.s-web", "menu-row-Copy path", true},
      {"context-menu-conversation.c-login", "menu-row-Archive", true},
      {"context-menu-tab.t-web-1", "menu-row-Close tab", true},
      {"context-menu-group.g-product", "menu-row-Delete group", false},
      {"context-menu-branch-row-s-web", "menu-row-Copy path", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    draw();
    window->simulate_click(c.menu, gui::MouseButton::Right);
    t.run_until_parked();
    draw();
    EXPECT_TRUE(window->bounds_of(c.entry));
    EXPECT_EQ(window->bounds_of("menu-row-Open in new tab").has_value(), c.new_tab);
    window->simulate_keystrokes("escape");
    t.run_until_parked();
  }
  events.clear();
  draw();
  window->simulate_click("context-menu-row.s-web", gui::MouseButton::Right);
  t.run_until_parked();
  click("menu-row-Open in new tab");
  ASSERT_EQ(events_of<OpenSpaceAgain>().size(), 1u);
  EXPECT_EQ(events_of<OpenSpaceAgain>()[0].space_id, "s-web");

  // A middle press on a tab row opens that tab in a new app tab (at its pane); the row is not
  // selected.
  events.clear();
  draw();
  window->simulate_mouse_down(window->center_of("conversation.c-login"), gui::MouseButton::Middle);
  window->simulate_mouse_up(window->center_of("conversation.c-login"), gui::MouseButton::Middle);
  t.run_until_parked();
  ASSERT_EQ(events_of<OpenSpaceAgain>().size(), 1u);
  EXPECT_EQ(events_of<OpenSpaceAgain>()[0].tab_id, std::optional<std::string>("t-web-2"));
  EXPECT_EQ(events_of<OpenSpaceAgain>()[0].pane_id, std::optional<std::string>("p-web-agent"));
  EXPECT_TRUE(events_of<OpenSpace>().empty());

  // Its menu's "Open in new tab" opens the same place.
  events.clear();
  draw();
  window->simulate_click("context-menu-conversation.c-login", gui::MouseButton::Right);
  t.run_until_parked();
  click("menu-row-Open in new tab");
  ASSERT_EQ(events_of<OpenSpaceAgain>().size(), 1u);
  EXPECT_EQ(events_of<OpenSpaceAgain>()[0].tab_id, std::optional<std::string>("t-web-2"));
  EXPECT_EQ(events_of<OpenSpaceAgain>()[0].pane_id, std::optional<std::string>("p-web-agent"));
}

}  // namespace

namespace {

// The overview button sits inside its space row: a middle press on it opens the overview alone,
// once, and not the space around it.
TEST_F(TreeFrame, AMiddlePressOnASpacesOverviewButtonOpensTheOverviewOnce) {
  start();
  draw();
  events.clear();
  auto at = window->center_of("space-overview.s-web");
  window->simulate_mouse_down(at, gui::MouseButton::Middle);
  window->simulate_mouse_up(at, gui::MouseButton::Middle);
  t.run_until_parked();
  ASSERT_EQ(events_of<OpenTargetAgain>().size(), 1u);
  EXPECT_EQ(events_of<OpenTargetAgain>()[0].target, SidebarTarget(state::page::Overview{"s-web"}));
  EXPECT_TRUE(events_of<OpenSpaceAgain>().empty());
  EXPECT_TRUE(events_of<OpenSpace>().empty());
}

TEST_F(TreeFrame, APaneRowDragsAsThePageOfItsSpaceAtThatPane) {
  start();
  // t-web-3 is split; opened, its pane rows show.
  click("caret.tab.t-web-3");
  draw();
  const auto& tab = read().listing->groups[0].spaces[0].tabs[2];
  ASSERT_GE(tab.panes.size(), 2u);
  std::string pane_row = "pane." + tab.panes[1].id;
  ASSERT_TRUE(shown(pane_row));
  auto from = window->center_of(pane_row);
  window->simulate_drag_to(from, from + gui::Point<gui::Pixels>{gui::px(30), gui::px(40)}, false);
  t.run_until_parked();
  auto& w = window->window();
  ASSERT_TRUE(w.has_active_drag());
  ASSERT_EQ(*w.active_drag_type(), std::type_index(typeid(page_link::PageDrag)));
  const auto& drag = *static_cast<const page_link::PageDrag*>(w.active_drag_value()->get());
  EXPECT_EQ(drag.page, state::SavedPage(state::saved::Space{"s-web", "t-web-3", tab.panes[1].id}));
  window->simulate_mouse_up(from);
  t.run_until_parked();

  // A tab row is moved by the tree's own drag.
  draw();
  auto tab_row = window->center_of("tab.t-web-1");
  window->simulate_drag_to(tab_row, tab_row + gui::Point<gui::Pixels>{gui::px(30), gui::px(40)}, false);
  t.run_until_parked();
  ASSERT_TRUE(w.has_active_drag());
  EXPECT_EQ(*w.active_drag_type(), std::type_index(typeid(DragPayload)));
  window->simulate_mouse_up(tab_row);
  t.run_until_parked();
}

// The ghost that follows a row dragged as its page names what was picked up.
TEST_F(TreeFrame, ARowDraggedAsItsPageShowsItsOwnNameOnTheGhost) {
  start();
  click("caret.tab.t-web-3");
  struct Case {
    const char* row;
    const char* ghost;
  };
  const Case cases[] = {
      {"pane.p-web-tests", "npm test"},                  // a pane row: its title
      {"conversation.c-checkout", "Review checkout flow"},  // an agent's pane: the agent's row title
      {"branch-row-s-web", "web"},                       // the checkout: its space
  };
  for (const Case& c : cases) {
    draw();
    ASSERT_TRUE(shown(c.row)) << c.row;
    auto from = window->center_of(c.row);
    window->simulate_drag_to(from, from + gui::Point<gui::Pixels>{gui::px(30), gui::px(40)}, false);
    t.run_until_parked();
    // Read where the ghost lies: a row's text under it may read back too.
    std::string ghost = scene_text(*window, "page-ghost");
    EXPECT_NE(ghost.find(no_spaces(c.ghost)), std::string::npos) << c.row << ": " << ghost;
    window->simulate_mouse_up(from);
    t.run_until_parked();
  }
}

}  // namespace

namespace {

TEST_F(TreeFrame, ACheckoutWithWorktreesCarriesItsTabsOnItsBranchRow) {
  start();
  ASSERT_TRUE(shown("branch-row-s-web"));
  EXPECT_EQ(read().listing->groups[0].spaces[0].git->branch, std::optional<std::string>("main"));
  auto y = [&](const char* id) { return window->bounds_of(id)->origin.y.value; };
  EXPECT_LT(y("branch-row-s-web"), y("tab.t-web-1"));
  EXPECT_LT(y("tab.t-web-1"), y("row.s-web-fix"));
  // The branch row folds its tabs, but keeps the one shown; the worktree stays.
  click("conversation.c-login");
  click("branch-row-s-web");
  EXPECT_TRUE(read().folded.count("branch.s-web"));
  EXPECT_FALSE(shown("tab.t-web-1"));
  EXPECT_TRUE(shown("conversation.c-login"));
  EXPECT_TRUE(shown("row.s-web-fix"));
  click("branch-row-s-web");
  EXPECT_TRUE(shown("tab.t-web-1"));
}

}  // namespace

namespace {

// "Copy ID" of a tab row's menu, and "Copy tab ID" of the tab section of a conversation row's,
// say "Copied" for a moment before the menu closes, as the workbench's tab menu does.
TEST_F(TreeFrame, CopyingATabIdFromARowMenuShowsCopiedBeforeTheMenuCloses) {
  start();
  struct Case {
    const char* menu;
    const char* row;
    const char* id;
  };
  for (const Case& c : {Case{"context-menu-tab.t-web-1", "menu-row-Copy ID", "t-web-1"},
                        Case{"context-menu-conversation.c-login", "menu-row-Copy tab ID", "t-web-2"}}) {
    SCOPED_TRACE(c.menu);
    draw();
    const std::size_t menus = menu::open_menu_count();
    window->simulate_click(c.menu, gui::MouseButton::Right);
    t.run_until_parked();
    click(c.row);
    EXPECT_EQ(t.platform().clipboard, std::optional<std::string>(c.id));
    EXPECT_TRUE(shown("menu-row-Copied"));
    EXPECT_FALSE(shown(c.row));
    t.advance_clock(700ms);
    t.run_until_parked();
    EXPECT_FALSE(shown("menu-row-Copied"));
    EXPECT_EQ(menu::open_menu_count(), menus);
  }
}

TEST_F(TreeFrame, TheTabStripAndAFreeTerminalOpenTheirMenusOnARightClick) {
  start();
  // The strip hides or shows its tabs; at least two stay.
  draw();
  window->simulate_click("context-menu-sidebar-tabs", gui::MouseButton::Right);
  t.run_until_parked();
  ASSERT_TRUE(shown("menu-row-Agents"));
  EXPECT_TRUE(shown("menu-row-Processes and containers"));
  click("menu-row-Agents");
  EXPECT_EQ(read().prefs.hidden_tabs, std::vector<std::string>{"agents"});
  EXPECT_FALSE(shown("tab-Agents"));

  // A free terminal: its folder as a space, or closing it.
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    s.terminals = {api::FreeTerminal{"ft-1", "/home/demo/scratch/", "claude", "scratch", std::nullopt}};
  });
  ASSERT_TRUE(shown("free-terminal-ft-1"));
  window->simulate_click("context-menu-free-terminal-ft-1", gui::MouseButton::Right);
  t.run_until_parked();
  EXPECT_TRUE(shown("menu-row-Close terminal"));
  EXPECT_TRUE(shown("menu-row-Make this folder a space") || shown("menu-row-Open in space"));
}

}  // namespace
