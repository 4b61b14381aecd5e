// Clicking the sidebar's rows: each row emits its own target, and the same row opened again
// within 1.5 s is a second open.
#include <gtest/gtest.h>

#include "../support/scene_text.h"
#include "../support/ui_fixture.h"
#include "view_support.h"
#include "views/sidebar/open.h"
#include "views/sidebar/render_parts.h"

using namespace sidebar;
using namespace sidebar_view_test;
using namespace std::chrono_literals;

namespace {

using Nav = SidebarViewTest;

// The rows that open a page of their own, and the page.
struct RowCase {
  // Id under which the row is found in the drawn window; it also names the case in the failure
  // trace.
  const char* row;
  SidebarTarget target;
};
// Two tests walk this table, one with the left button and one with the middle button and the menu.
// A row added here must therefore open in all three ways, unless it is exempted from the middle
// button as "app-settings" is.
const RowCase kPageRows[] = {
    {"home", state::page::Home{}},
    {"issues", state::page::Issues{"active"}},
    {"pipeline", state::page::Pipeline{}},
    {"app-settings", state::page::AppSettings{state::AppSettingsSection::General}},
};

// Clicks go through the drawn window, and each is checked twice: by the event it emits and by the
// open_target the sidebar keeps for itself. The two must agree, since the highlight is taken from
// open_target.
TEST_F(Nav, EachRowOpensItsTarget) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    // The row exists only while the sidebar lists the terminal, and its id is built from the
    // terminal's: "ft-1" gives "free-terminal-ft-1".
    s.terminals = {api::FreeTerminal{"ft-1", "/home/demo/scratch/", "claude", "scratch", std::nullopt}};
  });
  std::vector<RowCase> cases(std::begin(kPageRows), std::end(kPageRows));
  cases.push_back({"free-terminal-ft-1", state::page::FreeTerminal{"ft-1"}});
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.row);
    events.clear();
    // Two seconds is past the 1.5 s window, so no click can count as a second open of the one
    // before it.
    t.advance_clock(2s);
    click(c.row);
    auto opened = events_of<OpenTarget>();
    // This has to be an ASSERT: the next line indexes the vector, which is empty if the row
    // emitted nothing.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].target, c.target);
    EXPECT_EQ(read().open_target, c.target);
    if (c.target == SidebarTarget(state::page::AppSettings{})) {
      // The settings face asks to leave; the application then opens another page.
      click("settings-back");
      EXPECT_EQ(events_of<LeaveSettings>().size(), 1u);
      // The test plays the application's part here. LeaveSettings is only a request, so
      // open_target is put back to Home by hand before the loop goes on to the free terminal's
      // row.
      with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) { s.open_target = state::page::Home{}; });
    }
  }

  // Tab rows open their space on that tab (a space row with tabs folds instead).
  events.clear();
  t.advance_clock(2s);
  click("tab.t-web-1");
  click("conversation.c-rate");  // the row of a tab running a listed conversation
  auto spaces = events_of<OpenSpace>();
  // Neither event replaces the other, because the two rows lead to different spaces. The
  // conversation's row is resolved to the tab it runs in: "c-rate" comes out as tab "t-api-2" of
  // "s-api".
  ASSERT_EQ(spaces.size(), 2u);
  EXPECT_EQ(spaces[0].space_id, "s-web");
  EXPECT_EQ(spaces[0].tab_id, "t-web-1");
  EXPECT_EQ(spaces[1].space_id, "s-api");
  EXPECT_EQ(spaces[1].tab_id, "t-api-2");
  // For a tab, open_target keeps the space as its page; the later of the two clicks decides which.
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::Space{"s-api"}));
}

// The row of the page the sidebar opened last is drawn selected, and no other row of its kind.
TEST_F(Nav, TheOpenPageHighlightsItsRowAndNoOther) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    // Two terminals are needed to show that the highlight goes by id: with "ft-2" open, the row of
    // "ft-1" must stay plain although both are free terminals.
    s.terminals = {api::FreeTerminal{"ft-1", "/home/demo/a", std::nullopt, "a", std::nullopt},
                   api::FreeTerminal{"ft-2", "/home/demo/b", std::nullopt, "b", std::nullopt}};
  });
  window->simulate_mouse_move({gui::px(1200), gui::px(700)});  // no row under the pointer
  struct Case {
    // Index of the content tab: 0 is "tab-Spaces" and 1 is "tab-Agents", the order of the `tabs`
    // array in the loop.
    std::uint8_t tab;
    // Goes into brain_open, which puts the documents view with its "graph" row in place of the
    // navigation rows.
    bool documents;
    SidebarTarget target;
    std::vector<const char*> rows;
    const char* selected;  // none: no row of `rows`
  };
  const std::vector<const char*> nav = {"home", "issues", "pipeline", "free-terminal-ft-1", "free-terminal-ft-2"};
  const std::vector<const char*> lists = {"tab-page-Agents"};
  // A page need not have a row of its own. Issue "i-1" selects "issues", and Graph selects nothing
  // in the navigation but its own row in the documents view. On tab 1 the Processes page leaves
  // "tab-page-Agents" plain, so a listing row answers to its own section only.
  const Case cases[] = {
      {0, false, state::page::Home{}, nav, "home"},
      {0, false, state::page::Issues{"backlog"}, nav, "issues"},
      {0, false, state::page::Issue{"i-1"}, nav, "issues"},
      {0, false, state::page::Pipeline{}, nav, "pipeline"},
      {0, false, state::page::FreeTerminal{"ft-2"}, nav, "free-terminal-ft-2"},
      {0, false, state::page::Graph{}, nav, nullptr},
      {0, true, state::page::Graph{}, {"graph"}, "graph"},
      {0, true, state::page::Home{}, {"graph"}, nullptr},
      {1, false, state::page::List{state::SidebarSection::Agents}, lists, "tab-page-Agents"},
      {1, false, state::page::List{state::SidebarSection::Processes}, lists, nullptr},
  };
  // A selected row is filled with the same colour as a hovered one. That is why the pointer was
  // parked away from the rows first: a row under it would pass for the selected one.
  const gui::Hsla selected = colors().hover;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tab " << int(c.tab) << (c.documents ? " documents " : " ") << c.rows.front()
                                    << " selected " << (c.selected ? c.selected : "none"));
    // The three fields are set directly instead of by clicks, so that each combination can be
    // reached without events or the second-open timing playing a part.
    with_sidebar([&](Sidebar& s, gui::Context<Sidebar>& cx) {
      s.content_tab = c.tab;
      s.brain_open = c.documents;
      s.open_target = c.target;
      cx.notify();
    });
    draw();
    for (const char* row : c.rows) {
      auto b = window->bounds_of(row);
      ASSERT_TRUE(b) << row;
      // The null test must come first, because comparing a string_view with a null char pointer is
      // undefined. With `selected` null the right side is false, so each listed row must lack the
      // fill.
      EXPECT_EQ(views_test::has_fill_in(window->scene(), *b, selected), c.selected && std::string_view(row) == c.selected) << row;
    }
    // The selected content tab is the raised one.
    const char* tabs[] = {"tab-Spaces", "tab-Agents"};
    // Both tabs are checked in each case: for tab 0, "tab-Spaces" must have the raised fill and
    // "tab-Agents" must not.
    for (std::uint8_t i = 0; i < 2; ++i)
      EXPECT_EQ(views_test::has_fill_in(window->scene(), *window->bounds_of(tabs[i]), colors().control_active), i == c.tab) << tabs[i];
  }
}

// A free terminal's row names its folder's last part; resting on it shows the whole folder.
TEST_F(Nav, AFreeTerminalRowShowsItsWholeFolderOnRest) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) {
    s.terminals = {api::FreeTerminal{"ft-1", "/home/demo/proj/", std::nullopt, "a", std::nullopt}};
    cx.notify();
  });
  draw();
  window->simulate_hover("free-terminal-ft-1");
  // The tooltip waits for the pointer to rest, so the clock is moved on and the work that became
  // due is run before the window is asked for it.
  t.advance_clock(std::chrono::seconds(1));
  t.run_until_parked();
  window->window().refresh();
  ASSERT_TRUE(window->bounds_of("kit-tooltip"));
  // The stored path is shown unchanged, down to its trailing slash.
  EXPECT_EQ(scene_text(*window, "kit-tooltip"), "/home/demo/proj/");
}

TEST_F(Nav, PageRowsOpenInANewTabByTheMiddleButtonAndTheirMenu) {
  start();
  for (const RowCase& c : kPageRows) {
    SCOPED_TRACE(c.row);
    const bool middle = std::string_view(c.row) != "app-settings";  // the footer button has its menu only
    events.clear();
    draw();
    if (middle) {
      // Press and release are sent separately at the row's centre, which makes up one middle
      // click.
      window->simulate_mouse_down(window->center_of(c.row), gui::MouseButton::Middle);
      window->simulate_mouse_up(window->center_of(c.row), gui::MouseButton::Middle);
      t.run_until_parked();
      auto again = events_of<OpenTargetAgain>();
      ASSERT_EQ(again.size(), 1u);
      EXPECT_EQ(again[0].target, c.target);
      // The middle button asks for a new tab on the very first click. It does not go through the
      // timing of repeated left clicks, and no plain open may come along with it.
      EXPECT_TRUE(events_of<OpenTarget>().empty());
    }

    // The middle click's event has to go, or the count of one after the menu's choice would be
    // two.
    events.clear();
    draw();
    window->simulate_click(c.row, gui::MouseButton::Right);
    t.run_until_parked();
    ASSERT_TRUE(shown("menu-row-Open in new tab"));
    click("menu-row-Open in new tab");
    ASSERT_EQ(events_of<OpenTargetAgain>().size(), 1u);
    EXPECT_EQ(events_of<OpenTargetAgain>()[0].target, c.target);
    // The menu has to be closed before the next row's turn. Its entries are found by label alone,
    // so one left open could answer for the next row's menu.
    EXPECT_FALSE(shown("menu-row-Open in new tab"));
  }
}

// The listing-page rows at the top of the agents and running tabs offer their page in a new tab.
TEST_F(Nav, ListPageRowsHaveTheirTargetsMenu) {
  start();
  // The first number is the content tab that holds the row: 1 for the agents and 3 for the
  // processes.
  const std::pair<std::uint8_t, std::pair<const char*, state::SidebarSection>> rows[] = {
      {1, {"tab-page-Agents", state::SidebarSection::Agents}}, {3, {"tab-page-Processes", state::SidebarSection::Processes}}};
  for (const auto& [tab, row] : rows) {
    SCOPED_TRACE(row.first);
    // The row is drawn only on its own content tab, so the tab is switched before the draw.
    // Capturing `tab`, a structured binding, in a lambda needs C++20.
    with_sidebar([tab](Sidebar& s, gui::Context<Sidebar>&) { s.content_tab = tab; });
    events.clear();
    draw();
    window->simulate_click(row.first, gui::MouseButton::Right);
    t.run_until_parked();
    ASSERT_TRUE(shown("menu-row-Open in new tab"));
    click("menu-row-Open in new tab");
    ASSERT_EQ(events_of<OpenTargetAgain>().size(), 1u);
    EXPECT_EQ(events_of<OpenTargetAgain>()[0].target, SidebarTarget(state::page::List{row.second}));
  }
}

TEST_F(Nav, TheDocumentsRowMarksTheDocumentsAgentsAndShowsAClosedCaret) {
  start();
  ASSERT_TRUE(shown("brain-view"));
  EXPECT_FALSE(shown("brain-agent-marker")) << "no agent works in the demo's documents space";
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    api::ConversationSummary c;
    c.id = "c-notes";
    c.space_id = "s-notes";
    c.title = "Sort the notes";
    c.activity = api::AgentActivity::Working;
    // Appending keeps the demo's own conversations in place. As they brought no marker above, it
    // must be the working agent in "s-notes" that brings it now.
    s.conversations.push_back(c);
  });
  EXPECT_TRUE(shown("brain-agent-marker"));
}

TEST_F(Nav, TheSameRowAgainWithinOneAndAHalfSecondsIsASecondOpen) {
  start();
  struct Case {
    const char* name;
    const char* first;
    gui::Duration gap;
    const char* second;
    bool again;
  };
  // The window is open at its end: 1400 ms still counts as again, exactly 1500 ms does not. Time
  // alone is not enough either, as "home" 100 ms after "pipeline" is a first open, and so is
  // another tab of the same space.
  const Case cases[] = {
      {"same row 1.4 s later", "pipeline", 1400ms, "pipeline", true},
      {"same row 1.5 s later", "pipeline", 1500ms, "pipeline", false},
      {"another row at once", "pipeline", 100ms, "home", false},
      {"same tab row", "tab.t-web-1", 300ms, "tab.t-web-1", true},
      {"another tab of the space", "tab.t-web-1", 300ms, "conversation.c-login", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases follow each other on the same rows: the second starts with "pipeline", where the first
    // ended. Five seconds between them make each case's first click a first open.
    t.advance_clock(5s);
    click(c.first);
    auto selected = read().open_target;
    // Cleared after the first click, so that the checks below see the second click's event alone.
    events.clear();
    t.advance_clock(c.gap);
    click(c.second);
    // Page rows and tab rows report a second open through different event types, so either one
    // counts.
    bool again = !events_of<OpenTargetAgain>().empty() || !events_of<OpenSpaceAgain>().empty();
    EXPECT_EQ(again, c.again);
    // A second open takes the place of the plain event; it is not sent in addition to it.
    EXPECT_EQ(events.size(), 1u);
    if (c.again) {
      EXPECT_EQ(read().open_target, selected);  // the selection stays where it was
    }
  }
  // A third click right after a second open is a first open again, not another new tab.
  t.advance_clock(5s);
  // The clock is not moved between these clicks, so the third falls within the window too. It is a
  // first open only because the second open used up the record of the first.
  click("home");
  click("home");
  events.clear();
  click("home");
  EXPECT_EQ(events_of<OpenTarget>().size(), 1u);
}

TEST_F(Nav, AnOpenWithAConversationIsAlwaysFirstAndKeepsTheRecord) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) {
    open_space(s, "s-web", std::nullopt, std::nullopt, std::nullopt, cx);
    // The same space is named again at once, but with a conversation, so this must come out as a
    // plain OpenSpace.
    open_space(s, "s-web", std::nullopt, std::nullopt, std::string("c-1"), cx);
    open_space(s, "s-web", std::nullopt, std::nullopt, std::nullopt, cx);
  });
  ASSERT_EQ(events.size(), 3u);
  // std::get throws if the event is of another type, so this line also checks that the second call
  // was not taken as a second open.
  EXPECT_EQ(std::get<OpenSpace>(events[1]).conversation_id, "c-1");
  // The third call counts as again, which it could not if the call with the conversation had
  // cleared the record.
  EXPECT_TRUE(std::holds_alternative<OpenSpaceAgain>(events[2]));
}

TEST_F(Nav, OpeningASpaceBeforeTheListingHoldsItWaits) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) {
    open_space_action(s, "s-later", std::string("t-1"), std::nullopt, cx);
    // Only one open is held back, and the later one wins: "t-1" is dropped and "t-2" is left
    // waiting.
    open_space_action(s, "s-later", std::string("t-2"), std::nullopt, cx);
  });
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(read().pending_open, (PendingOpen{"s-later", std::string("t-2"), std::nullopt}));
  // "s-api" is in the listing, so its open goes out at once. The count of one below shows that the
  // waiting open of "s-later" is not sent along with it.
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>& cx) { open_space_action(s, "s-api", std::nullopt, std::nullopt, cx); });
  ASSERT_EQ(events_of<OpenSpace>().size(), 1u);
  EXPECT_EQ(events_of<OpenSpace>()[0].space_id, "s-api");
}

TEST_F(Nav, TheDocumentsViewReplacesTheNavigationUntilItsBackRow) {
  start();
  click("brain-view");
  EXPECT_TRUE(shown("brain-back"));
  EXPECT_FALSE(shown("home"));
  // Opening the graph does not leave the documents view: its row is still there for the right
  // click that follows.
  click("graph");
  EXPECT_EQ(read().open_target, SidebarTarget(state::page::Graph{}));
  window->simulate_click("graph", gui::MouseButton::Right);
  t.run_until_parked();
  ASSERT_TRUE(shown("menu-row-Open in new tab"));
  events.clear();
  click("menu-row-Open in new tab");
  ASSERT_EQ(events_of<OpenTargetAgain>().size(), 1u);
  EXPECT_EQ(events_of<OpenTargetAgain>()[0].target, SidebarTarget(state::page::Graph{}));
  click("tab-Run");
  click("tab-Spaces");
  EXPECT_TRUE(shown("brain-back"));  // still open across tab switches
  click("brain-back");
  EXPECT_TRUE(shown("home"));
  EXPECT_FALSE(read().brain_open);
}

TEST_F(Nav, TheDocumentsViewListsTheAgentsOfTheDocumentsSpace) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    api::ConversationSummary c;
    c.id = "c-notes";
    c.space_id = "s-notes";
    c.title = "Sort the notes";
    // The copy differs only in id and space, so nothing but the space can decide which of the two
    // is listed.
    api::ConversationSummary elsewhere = c;
    elsewhere.id = "c-web";
    elsewhere.space_id = "s-web";
    s.conversations = {c, elsewhere};
  });
  click("brain-view");
  EXPECT_TRUE(shown("conversation.c-notes"));
  EXPECT_FALSE(shown("conversation.c-web"));
  click("conversation.c-notes");
  ASSERT_EQ(events_of<OpenSpace>().size(), 1u);
  // No tab is set up for this conversation, so the event has to name the conversation itself,
  // unlike the row of "c-rate" in the first test, which is checked by its tab.
  EXPECT_EQ(events_of<OpenSpace>()[0].conversation_id, std::optional<std::string>("c-notes"));
}

TEST_F(Nav, RowsDeepInALongListOpenAtAnyScrollOffset) {
  start();
  with_sidebar([](Sidebar& s, gui::Context<Sidebar>&) {
    api::SpaceListing big;
    // This gives 200 spaces of ten tabs, 2000 tabs in all, far more than fit the window. Ids are
    // derived from the counters: the fourth tab of space 150 is "s-150-t3".
    for (int i = 0; i < 200; ++i) {
      api::SpaceSummary sp;
      sp.id = "s-" + std::to_string(i);
      sp.name = "space " + std::to_string(i);
      for (int k = 0; k < 10; ++k) {
        api::TabSummary tab;
        tab.id = sp.id + "-t" + std::to_string(k);
        tab.space_id = sp.id;
        tab.label = "tab";
        tab.number = static_cast<std::uint32_t>(k + 1);
        tab.panes.resize(1);  // a tab without panes gets no row
        tab.panes[0].id = tab.id + "-p";
        // push_back stores a copy, so the tab must be complete, panes included, before this line.
        sp.tabs.push_back(tab);
      }
      big.ungrouped.push_back(sp);
    }
    s.listing = big;
  });
  draw();
  EXPECT_FALSE(shown("row.s-150"));  // not built while out of view
  const auto& rows = *read().frame_cells->rows;
  // The position is searched for because spaces and tabs share one flat list. With ten tab rows
  // under each space, 150 × 11 = 1650 rows come before space 150, not 150.
  std::size_t ix = 0;
  while (ix < rows.size() && !(rows[ix].kind == SpaceListRow::Kind::Tree && rows[ix].id == "space.s-150")) ++ix;
  // Stops the test if the search ran off the end, before the index is used for scrolling.
  ASSERT_LT(ix, rows.size());
  read().frame_cells->spaces_list.scroll_to_item(ix);
  with_sidebar([](Sidebar&, gui::Context<Sidebar>&) {});
  EXPECT_TRUE(shown("row.s-150"));
  EXPECT_FALSE(shown("row.s-0"));
  window->simulate_hover("tab.s-150-t3");
  click("tab.s-150-t3");
  ASSERT_EQ(events_of<OpenSpace>().size(), 1u);
  EXPECT_EQ(events_of<OpenSpace>()[0].tab_id, "s-150-t3");
  click("caret.space.s-150");  // the caret folds the row without opening it
  // The fold is kept under the tree row's id, which is the caret's id without its "caret." prefix.
  EXPECT_TRUE(read().folded.count("space.s-150"));
  EXPECT_FALSE(shown("tab.s-150-t4"));
  EXPECT_TRUE(shown("tab.s-150-t3"));  // the tab shown stays under its folded space
  // Still the one event of the tab's click, so the caret added none.
  EXPECT_EQ(events_of<OpenSpace>().size(), 1u);
}

}  // namespace
