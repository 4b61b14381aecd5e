// The studio sidebar: its list models (dashboards, pinned conversations, day groups), and the
// sidebar as the user meets it in studio mode: entries, search, the agent check and the rows.
#include <gtest/gtest.h>

#include "view_support.h"
#include "../support/scene_text.h"
#include "../support/zoomed_sizes.h"
#include "state/shell_prefs.h"
#include "views/sidebar/studio.h"
#include "views/sidebar/studio_lists.h"

namespace {

using namespace sidebar::studio;
using sidebar_view_test::hub;

// The fields not set here keep their defaults, so the order and filter checks rest on id, title
// and creation time.
api::Dashboard board(std::string id, std::string title, std::int64_t created) {
  api::Dashboard d;
  d.id = std::move(id);
  d.title = std::move(title);
  d.created_at = created;
  return d;
}

// The list holds pointers to dashboards, not copies, so the records behind them must still be
// alive when the titles are read. The test below keeps its feed in a local variable for that.
std::vector<std::string> titles(const DashboardList& l) {
  std::vector<std::string> out;
  for (const auto* d : l.dashboards) out.push_back(d->title);
  return out;
}

TEST(StudioLists, DashboardsPinnedFirstThenNewestThenTitle) {
  // Each record forces one sorting rule: "Sales" and "Churn" tie at 10, so the title must decide
  // between them, and "Old pinned" is the oldest at 1, so nothing but its pin can lift it to the
  // top.
  std::optional<std::vector<api::Dashboard>> feed =
      std::vector<api::Dashboard>{board("a", "Sales", 10), board("b", "Churn", 10), board("c", "Old pinned", 1), board("d", "New", 20)};
  auto list = dashboard_list(feed, {"c"}, "");
  EXPECT_EQ(titles(list), (std::vector<std::string>{"Old pinned", "New", "Churn", "Sales"}));
  EXPECT_TRUE(list.shown);
  // The query is trimmed and matched without regard to case: "  sAL " still finds "Sales".
  EXPECT_EQ(titles(dashboard_list(feed, {}, "  sAL ")), (std::vector<std::string>{"Sales"}));
  struct Case {
    const char* what;
    std::optional<std::vector<api::Dashboard>> feed;
    const char* query;
    bool shown;
  };
  // An absent feed means still loading, an empty vector means loaded with nothing in it. A section
  // without rows is shown in just one of these cases, the loaded and empty one without a query. In
  // the last case the feed has four dashboards, but the query leaves none.
  const Case cases[] = {{"loading", std::nullopt, "", false},
                        {"loaded empty, no query: the invitation", std::vector<api::Dashboard>{}, "", true},
                        {"loaded empty, a query", std::vector<api::Dashboard>{}, "x", false},
                        {"no match", feed, "zzz", false}};
  for (const Case& c : cases) EXPECT_EQ(dashboard_list(c.feed, {}, c.query).shown, c.shown) << c.what;
}

TEST(StudioLists, PinnedApartAndDayGroupsAtTheirBounds) {
  // The three numbers are the inclusive lower bounds of the first three groups, newest first. An
  // activity at 1000 belongs to the first, 999 and 950 to the second, 400 to the third, and 399
  // falls below them into the last.
  DayStarts days{1000, 900, 400};
  std::vector<api::ConversationSummary> convs(6);
  const std::int64_t times[] = {1000, 999, 400, 399, 5000, 950};
  const char* names[] = {"midnight", "yesterday late", "six days", "older", "pinned", "fix login"};
  for (std::size_t i = 0; i < convs.size(); ++i) {
    convs[i].id = "c" + std::to_string(i);
    convs[i].title = names[i];
    convs[i].last_activity_at = times[i];
  }
  // The pinned "c4" has the latest time, 5000, so it would lead today's group if pinning did not
  // take it out of the day groups.
  auto lists = conversation_lists(convs, {"c4"}, "", days);
  ASSERT_EQ(lists.pinned.size(), 1u);
  EXPECT_EQ(lists.pinned[0]->id, "c4");
  ASSERT_EQ(lists.days.size(), 4u);
  EXPECT_EQ(lists.days[0].first, DayGroup::Today);
  // This is "c0" at exactly 1000. A second row here would mean that the pinned conversation is
  // listed twice.
  EXPECT_EQ(lists.days[0].second.size(), 1u);
  EXPECT_EQ(lists.days[1].second.size(), 2u);
  EXPECT_EQ(lists.days[1].second[0]->id, "c1");  // newest first
  EXPECT_EQ(lists.days[2].second[0]->id, "c2");
  EXPECT_EQ(lists.days[3].second[0]->id, "c3");
  // The query is a fuzzy match on the title.
  auto found = conversation_lists(convs, {"c4"}, " fxlgn ", days);
  // The query filters pinned conversations too. The letters f, x, l, g, n occur in that order in
  // "fix login", which stands at 950. Groups left empty are dropped, so yesterday's group is now
  // at index 0.
  EXPECT_TRUE(found.pinned.empty());
  ASSERT_EQ(found.days.size(), 1u);
  EXPECT_EQ(found.days[0].second[0]->id, "c5");
}

class StudioSidebar : public sidebar_view_test::SidebarViewTest {
 protected:
  // The mode is set by a free function, not on the fixture's sidebar, so it would carry over into
  // later tests if TearDown did not put Dev back. Tests call start() themselves, after this, so
  // the sidebar starts in studio mode.
  void SetUp() override {
    SidebarViewTest::SetUp();
    state::app_mode::set_current(api::AppMode::Studio);
  }
  void TearDown() override {
    state::app_mode::set_current(api::AppMode::Dev);
    SidebarViewTest::TearDown();
  }
  std::string text(std::string_view id) { return scene_text(*window, id); }
  // Counts the logged requests whose method and path both match exactly. Entries lacking either
  // field are skipped, and a log that is not an array counts as 0.
  std::size_t seen(const std::string& method, const std::string& path) {
    std::size_t n = 0;
    json::Value log = hub().requests();
    if (!log.is_array()) return 0;
    for (const auto& r : log.as_array()) {
      const json::Value* m = r.find("method");
      const json::Value* p = r.find("path");
      if (m && p && m->as_string() == method && p->as_string() == path) ++n;
    }
    return n;
  }
};

TEST_F(StudioSidebar, EntriesListsAndTheAgentCheck) {
  start();
  for (const char* id : {"studio-home", "studio-conversations", "studio-issues", "studio-documents", "studio-shipping", "studio-new",
                         "studio-dashboard.db-velocity"})
    EXPECT_TRUE(shown(id)) << id;
  EXPECT_EQ(text("studio-issues"), "Requests");
  EXPECT_EQ(read().studio.chat_agent, 1);  // the demo's default agent offers chat
  EXPECT_EQ(seen("GET", "/api/agent-options"), 1u);
  EXPECT_EQ(sidebar::studio::active_entry(read().open_target), "home");

  // Clearing first makes the counts below cover this one click and not the events from the start.
  events.clear();
  click("studio-issues");
  auto opened = events_of<sidebar::OpenTarget>();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].target, sidebar::SidebarTarget(state::page::Issues{"active"}));
  // The issues pages, the list and one issue, light the Requests entry.
  EXPECT_EQ(sidebar::studio::active_entry(sidebar::SidebarTarget(state::page::Issues{"active"})), "issues");
  EXPECT_EQ(sidebar::studio::active_entry(sidebar::SidebarTarget(state::page::Issue{"i-1"})), "issues");

  // A dashboard row opens on every click, never as a second open.
  events.clear();
  click("studio-dashboard.db-velocity");
  click("studio-dashboard.db-velocity");
  EXPECT_EQ(events_of<sidebar::OpenTarget>().size(), 2u);
  EXPECT_TRUE(events_of<sidebar::OpenTargetAgain>().empty());
  // The clicks left the dashboard as the open target. It has no entry of its own, so the
  // conversations entry is lit for it.
  EXPECT_EQ(sidebar::studio::active_entry(read().open_target), "conversations");
  // Nor does Ctrl make it a new tab: a dashboard always opens in place.
  events.clear();
  window->simulate_click("studio-dashboard.db-velocity", gui::MouseButton::Left, 1, gui::Modifiers{.control = true});
  t.run_until_parked();
  EXPECT_EQ(events_of<sidebar::OpenTarget>().size(), 1u);
  EXPECT_TRUE(events_of<sidebar::OpenTargetAgain>().empty());

  // With Documents active: no button row, no lists.
  with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) {
    // The target is written straight into the sidebar's state, so this part checks what is drawn
    // for it and not how a click gets there.
    s.open_target = state::page::List{state::SidebarSection::Documents};
  });
  EXPECT_FALSE(shown("studio-new"));
  EXPECT_FALSE(shown("studio-dashboard.db-velocity"));
  EXPECT_TRUE(shown("studio-documents-tail"));
}

// A conversation row with a tab opens it in a new app tab by the middle button, and its menu starts
// with "Open in new tab"; an archived one has neither.
TEST_F(StudioSidebar, AConversationRowOpensInANewTabUnlessArchived) {
  start();
  const std::string row = "studio-conversation.c-checkout";
  // Returns the new-tab events of a single middle click. The events are cleared first so that
  // earlier gestures don't count, and the draw brings the row's position up to date before its
  // centre is taken.
  auto middle = [&] {
    events.clear();
    draw();
    window->simulate_mouse_down(window->center_of(row), gui::MouseButton::Middle);
    window->simulate_mouse_up(window->center_of(row), gui::MouseButton::Middle);
    t.run_until_parked();
    return events_of<sidebar::OpenSpaceAgain>();
  };
  // The order is judged by height on screen: "Open in new tab" must lie above "Open". If the row
  // is missing, the && stops before its bounds are dereferenced, and the answer is false.
  auto menu_starts_with_new_tab = [&] {
    draw();
    window->simulate_click("context-menu-" + row, gui::MouseButton::Right);
    t.run_until_parked();
    const bool first = shown("menu-row-Open in new tab") &&
                       window->bounds_of("menu-row-Open in new tab")->origin.y < window->bounds_of("menu-row-Open")->origin.y;
    // The menu has to be closed again, or it would still be open when the next gesture aims at the
    // row.
    window->simulate_keystrokes("escape");
    t.run_until_parked();
    return first;
  };
  auto ctrl_click = [&] {
    events.clear();
    draw();
    window->simulate_click(row, gui::MouseButton::Left, 1, gui::Modifiers{.control = true});
    t.run_until_parked();
    return events_of<sidebar::OpenSpaceAgain>();
  };
  auto opened = middle();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].space_id, "s-web");
  EXPECT_EQ(opened[0].tab_id, std::optional<std::string>("t-web-3"));
  EXPECT_TRUE(menu_starts_with_new_tab());
  // A Ctrl+click is the same gesture: the conversation's tab in a new app tab, nothing in place.
  opened = ctrl_click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].tab_id, std::optional<std::string>("t-web-3"));
  // OpenSpace is the event for opening in place. It must not come along with the new-tab event.
  EXPECT_TRUE(events_of<sidebar::OpenSpace>().empty());
  // The clock moves on so that the plain click stands well apart from the Ctrl+click and the two
  // cannot pass for a double click.
  t.advance_clock(std::chrono::seconds(5));
  events.clear();
  click(row);
  EXPECT_EQ(events_of<sidebar::OpenSpace>().size(), 1u);
  EXPECT_TRUE(events_of<sidebar::OpenSpaceAgain>().empty());

  // The flag is set on the sidebar's own record, without a reload from the hub. The helpers draw
  // before they act, so the row they meet is already the archived one.
  with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) {
    for (auto& c : s.conversations)
      if (c.id == "c-checkout") c.archived = true;
  });
  EXPECT_TRUE(middle().empty());
  EXPECT_FALSE(menu_starts_with_new_tab());
  // Without a tab to show, a Ctrl+click opens the conversation in place.
  EXPECT_TRUE(ctrl_click().empty());
  // The helper cleared the events before clicking, so this one event belongs to the Ctrl+click on
  // the archived row.
  EXPECT_EQ(events_of<sidebar::OpenSpace>().size(), 1u);
}

// A right click on an entry opens the page's menu, "Open in new tab" first.
TEST_F(StudioSidebar, AnEntryRowOpensItsPageMenu) {
  start();
  for (const char* entry : {"studio-home", "studio-issues", "studio-documents", "studio-shipping"}) {
    draw();
    window->simulate_click("context-menu-" + std::string(entry), gui::MouseButton::Right);
    t.run_until_parked();
    EXPECT_TRUE(shown("menu-row-Open in new tab")) << entry;
    // Without closing the menu, the row found for one entry could still be the one left open by
    // the entry before it.
    window->simulate_keystrokes("escape");
    t.run_until_parked();
  }
}

// The view of every workspace has no pipeline of its own: its entries leave Progress out.
TEST_F(StudioSidebar, AllWorkspacesLeaveProgressOut) {
  start(std::string("general"));
  // Asserted first, because the missing entry below proves its point only while the sidebar really
  // shows every workspace.
  ASSERT_TRUE(read().all_workspaces);
  for (const char* id : {"studio-home", "studio-conversations", "studio-issues", "studio-documents"})
    EXPECT_TRUE(shown(id)) << id;
  // This is the id of the entry the user sees as Progress.
  EXPECT_FALSE(shown("studio-shipping"));
}

TEST_F(StudioSidebar, SearchFiltersAndEscapeClosesIt) {
  start();
  click("studio-search");
  ASSERT_TRUE(shown("studio-search-field"));
  // The text goes to whatever has the focus. The test never clicks the field, so opening the
  // search has to focus it as well.
  window->simulate_input("zzzz");
  draw();
  EXPECT_TRUE(shown("studio-note"));
  // The scene's text comes back without its spaces, so the expected sentence is stripped in the
  // same way.
  EXPECT_EQ(text("studio-note"), no_spaces("No conversation matches."));
  // One query filters both lists: the dashboard goes along with the conversations.
  EXPECT_FALSE(shown("studio-dashboard.db-velocity"));
  window->simulate_keystrokes("escape");
  draw();
  EXPECT_FALSE(shown("studio-search-field"));
  EXPECT_TRUE(shown("studio-dashboard.db-velocity"));
  click("studio-search");
  // "zzzz" was still in the field when Escape closed it, so an empty query here shows that the old
  // text was dropped.
  EXPECT_EQ(sidebar::studio::query(read(), t.app()), "");  // opens empty again
}

// With Documents active, the area under the documents offers only their two create entries.
TEST_F(StudioSidebar, TheDocumentsTailMenuCreatesDocumentsOnly) {
  start();
  with_sidebar([](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) {
    s.open_target = state::page::List{state::SidebarSection::Documents};
  });
  ASSERT_TRUE(shown("studio-documents-tail"));
  window->simulate_click("context-menu-studio-documents-tail", gui::MouseButton::Right);
  t.run_until_parked();
  draw();
  EXPECT_TRUE(shown("menu-row-New document"));
  EXPECT_TRUE(shown("menu-row-New folder"));
  EXPECT_FALSE(shown("menu-row-New conversation"));
  EXPECT_FALSE(shown("menu-row-New terminal"));
}

TEST_F(StudioSidebar, TheSearchTextIs13Px) {
  start();
  click("studio-search");
  // With "fix" typed, the measured size is that of the user's own text in the field.
  window->simulate_input("fix");
  draw();
  EXPECT_FLOAT_EQ(zoom_test::drawn(*window, "studio-search-field").text, 13.0f);
}

TEST_F(StudioSidebar, AFailedAgentCheckIsRetriedByTheButton) {
  // The failing route has to be in place before start(), which already makes the check.
  hub().add_route(R"({"method": "GET", "path": "/api/agent-options", "status": 500, "body": {"error": "down"}})");
  start();
  // The state is 2 after a failed check, where the test above finds 1 for an agent that offers
  // chat.
  EXPECT_EQ(read().studio.chat_agent, 2);
  EXPECT_EQ(seen("GET", "/api/agent-options"), 1u);
  draw();
  EXPECT_EQ(seen("GET", "/api/agent-options"), 1u);  // once, not at every render
  click("studio-new");
  EXPECT_EQ(seen("GET", "/api/agent-options"), 2u);
  // The route still answers 500, so the retry fails too and the button must not go on to create a
  // tab.
  EXPECT_EQ(seen("POST", "/api/spaces/s-notes/tabs"), 0u);  // nothing started
}

}  // namespace

namespace {

TEST_F(StudioSidebar, ARefusedDashboardDeleteSaysWhyAndTheRowStays) {
  hub().add_route(R"({"method": "DELETE", "path": "/api/dashboards/db-velocity", "status": 409, "body": {"error": "It is being refreshed"}})");
  start();
  std::optional<sidebar::Confirmation> asked;
  with_sidebar([&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) {
    // Stands in for the dialog: it keeps the question and answers yes at once, so the delete runs
    // within the call. It captures a local variable by reference and so must not be called after
    // the test body ends.
    s.hooks.confirm = [&](sidebar::Confirmation q, std::function<void(gui::Window&, gui::App&)> yes, gui::Window& w, gui::App& a) {
      asked = q;
      yes(w, a);
    };
  });
  // The question takes its title from the record passed in, here "Sales". The id alone ties it to
  // the hub's dashboard.
  api::Dashboard d;
  d.id = "db-velocity";
  d.title = "Sales";
  // The call needs both the window and the sidebar's context, so the sidebar's update is nested in
  // the window's.
  t.app().update_window(window->id(), [&](gui::Window& w, gui::App& a) {
    sidebar->update(a, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { confirm_delete_dashboard(s, d, w, c); });
  });
  t.run_until_parked();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->title, "Delete \u201cSales\u201d?");
  EXPECT_EQ(seen("DELETE", "/api/dashboards/db-velocity"), 1u);
  std::vector<std::string> notes;
  for (const auto& n : root->read(t.app()).notifications()) notes.emplace_back(n.str());
  // Comparing the whole list also rules out a second notice. The text after the colon is the
  // "error" value of the hub's 409 answer.
  EXPECT_EQ(notes, (std::vector<std::string>{"Could not delete the dashboard: It is being refreshed"}));
  EXPECT_TRUE(shown("studio-dashboard.db-velocity"));
}

}  // namespace
