// The issues page as a user meets it over the demo hub: what it loads itself, the search, the
// keys, the toolbar and filter row, the empty states, the list and board, the writes it sends and
// the views it hands back for saving.
#include <thread>

#include "../support/hub_page.h"
#include "../support/test_files.h"
#include "../support/ui_fixture.h"
#include "json/json.h"
#include "state/changes.h"
#include "views/issues/page.h"

namespace {

using test_support::demo_hub;
corvex::test::HubProcess& hub() { return demo_hub(); }
using namespace std::chrono_literals;

api::ApiClient client() { return test_support::demo_client(); }

constexpr std::int64_t kDay = 86'400'000;

api::IssueEntry issue(std::string id, api::IssueStatus status, api::IssuePriority priority = api::IssuePriority::None) {
  api::IssueEntry e;
  e.id = id;
  e.identifier = "DEMO-" + id.substr(2);
  e.workspace_id = "w-demo";
  e.title = "Issue " + id;
  e.status = status;
  e.priority = priority;
  e.created_by = "owner";
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  e.created_at = now - kDay;
  e.updated_at = now - kDay;
  return e;
}

// All requests the hub saw to a path (without its query).
std::vector<json::Value> requests_to(std::string_view method, std::string_view path) {
  std::vector<json::Value> out;
  json::Value log = hub().requests();
  for (const auto& e : log.as_array()) {
    std::string target = e.find("target")->as_string();
    if (e.find("method")->as_string() == method && target.substr(0, target.find('?')) == path) out.push_back(e);
  }
  return out;
}

struct IssuesPageTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
    setenv("XDG_STATE_HOME", dir.path().c_str(), 1);  // the group folds go to sections.json there
    f->t.app().update([&](gui::App& cx) {
      IssuesPage::register_keys(cx);
      page = IssuesPage::make(cx, client(), "all");
      events = cx.subscribe_entity<app::PageRequest>(page.id(), [this](gui::App&, const app::PageRequest& r) { seen.push_back(r); });
    });
  }
  TempFolder dir{"corvex-views-issues"};
  float width = 1200;  // the page's
  gui::Entity<IssuesPage> page;
  gui::Subscription events;
  std::vector<app::PageRequest> seen;
  std::unique_ptr<views_test::Fixture> f = std::make_unique<views_test::Fixture>([this](gui::Window&, gui::App&) {
    auto box = gui::div().w(gui::px(width)).h(gui::px(800)).flex().flex_col();
    if (page) box.child(gui::AnyView(page));
    return gui::AnyElement(std::move(box));
  });

  IssuesPage& me() { return const_cast<IssuesPage&>(page.read(f->t.app())); }
  template <class F>
  void with(F fn) {
    page.update(f->t.app(), [&](IssuesPage& p, gui::Context<IssuesPage>& c) { fn(p, c); });
    f->redraw();
  }
  void hand(std::vector<api::IssueEntry> list) {
    with([&](IssuesPage& p, gui::Context<IssuesPage>& c) {
      p.restore_views("w-demo", {}, c);
      p.set_data(std::move(list), std::map<std::string, std::string>{{"w-demo", "Demo workspace"}},
                 {{"s-web", "web"}}, {"w-demo"}, c);
    });
  }
  void settle(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      f->redraw();
      std::this_thread::sleep_for(5ms);
    }
    f->redraw();
  }
  bool shows(std::string_view id) { return f->w->bounds_of(id).has_value(); }
  std::string text(std::string_view id) {
    auto b = f->w->bounds_of(id);
    return b ? views_test::text_in(f->w->scene(), *b) : "";
  }
  template <class R>
  std::vector<R> seen_of() {
    std::vector<R> out;
    for (const auto& r : seen)
      if (const auto* x = std::get_if<R>(&r)) out.push_back(*x);
    return out;
  }
  void focus_page() {
    f->window().focus(me().focus);
    f->redraw();
  }
};

TEST_F(IssuesPageTest, LabelsLoadOncePerWorkspaceAndShowAsChips) {
  api::IssueEntry bug = issue("i-1", api::IssueStatus::Todo);
  bug.label_ids = {"l-bug", "l-unknown"};
  hand({bug});
  settle([&] { return !me().labels.empty(); });
  EXPECT_EQ(requests_to("GET", "/api/issue-labels").size(), 1u);
  EXPECT_NE(text("issue-row-status:todo/i-1").find("bug"), std::string::npos);
  std::uint32_t before = me().redraws;
  hand({bug});  // the same data again: nothing changes, nothing loads
  f->redraw();
  EXPECT_EQ(me().redraws, before);
  EXPECT_EQ(requests_to("GET", "/api/issue-labels").size(), 1u);
}

// A view strip wider than its place ends in "…" at the place's edge, not in a word broken off;
// one that fits shows none.
TEST_F(IssuesPageTest, ACutViewStripEndsInAnEllipsis) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  f->redraw();
  EXPECT_FALSE(shows("issues-view-cut"));
  width = 520;
  f->redraw();
  f->redraw();
  auto area = f->w->bounds_of("issues-view-area");
  auto cut = f->w->bounds_of("issues-view-cut");
  ASSERT_TRUE(area && cut);
  EXPECT_GT(f->w->bounds_of("issues-view")->right(), area->right());
  EXPECT_FLOAT_EQ(cut->right().value, area->right().value);
  EXPECT_FALSE(text("issues-view-cut").empty());
  width = 1200;
  f->redraw();
  f->redraw();
  EXPECT_FALSE(shows("issues-view-cut"));
}

TEST_F(IssuesPageTest, SearchWaitsForTwoCharactersAndSendsOnlyTheLast) {
  hand({issue("i-1", api::IssueStatus::Todo), issue("i-2", api::IssueStatus::Todo)});
  hub().add_route(R"({"method":"GET","path":"/api/issues/search","query":{"q":"abc"},"body":[{"id":"i-2"}]})");
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) { p.set_query("a", c); });
  f->t.advance_clock(300ms);
  f->redraw();
  EXPECT_TRUE(requests_to("GET", "/api/issues/search").empty());
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) { p.set_query("ab", c); });
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) { p.set_query("abc", c); });
  f->t.advance_clock(300ms);
  settle([&] { return !me().search_hits.empty(); });
  auto sent = requests_to("GET", "/api/issues/search");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("target")->as_string().find("q=abc"), std::string::npos);
  EXPECT_EQ(me().search_hits, std::set<std::string>{"i-2"});
  // The hub's hit is listed though its title holds no "abc"; the other issue is not.
  EXPECT_TRUE(shows("issue-row-status:todo/i-2"));
  EXPECT_FALSE(shows("issue-row-status:todo/i-1"));
}

TEST_F(IssuesPageTest, KeysWalkTheOpenGroupsAndOpenTheSelection) {
  hand({issue("i-1", api::IssueStatus::InProgress), issue("i-2", api::IssueStatus::Todo), issue("i-3", api::IssueStatus::Todo)});
  focus_page();
  f->w->simulate_keystrokes("enter");  // nothing selected: nothing opens
  EXPECT_TRUE(seen_of<app::page_request::Open>().empty());
  f->w->simulate_keystrokes("k");
  EXPECT_EQ(me().selected, std::optional<std::string>("status:todo/i-3"));
  f->w->simulate_keystrokes("j");
  EXPECT_EQ(me().selected, std::optional<std::string>("status:todo/i-3"));  // no wrapping
  f->w->simulate_click("issues-group-status:todo");  // fold the group: its rows are skipped
  f->redraw();
  focus_page();
  f->w->simulate_keystrokes("j");
  EXPECT_EQ(me().selected, std::optional<std::string>("status:in_progress/i-1"));
  f->w->simulate_keystrokes("enter");
  auto opened = seen_of<app::page_request::Open>();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].location, state::PageLocation(state::page::Issue{"i-1"}));
  // A row that comes in above the selected one: the selection stays on its issue.
  hand({issue("i-0", api::IssueStatus::InProgress, api::IssuePriority::Urgent), issue("i-1", api::IssueStatus::InProgress),
        issue("i-2", api::IssueStatus::Todo), issue("i-3", api::IssueStatus::Todo)});
  auto above = f->w->bounds_of("issue-row-status:in_progress/i-0"), below = f->w->bounds_of("issue-row-status:in_progress/i-1");
  ASSERT_TRUE(above && below);
  EXPECT_LT(above->origin.y.value, below->origin.y.value);
  focus_page();
  f->w->simulate_keystrokes("enter");
  opened = seen_of<app::page_request::Open>();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].location, state::PageLocation(state::page::Issue{"i-1"}));
  f->w->simulate_click("issues-group-status:todo");  // open it again for the next tests
}

// The selection walked with the keys stays wholly in view: the list follows it down and back up.
TEST_F(IssuesPageTest, TheSelectionWalkedWithTheKeysStaysInView) {
  std::vector<api::IssueEntry> many;
  for (int i = 0; i < 60; ++i) many.push_back(issue("i-" + std::to_string(100 + i), api::IssueStatus::Todo));
  hand(many);
  focus_page();
  const auto list = f->w->bounds_of("issues-list");
  ASSERT_TRUE(list);
  auto in_view = [&] {
    f->redraw();
    if (!me().selected) return false;
    auto r = f->w->bounds_of("issue-row-" + *me().selected);
    return r && r->origin.y.value >= list->origin.y.value - 0.5f &&
           r->origin.y.value + r->size.height.value <= list->origin.y.value + list->size.height.value + 0.5f;
  };
  for (const char* key : {"j", "k"})
    for (int i = 0; i < 45; ++i) {
      f->w->simulate_keystrokes(key);
      EXPECT_TRUE(in_view()) << key << " " << i << " " << me().selected.value_or("");
    }
}

// Enter on a toolbar button reached with Tab presses the button; it does not open the selected row.
TEST_F(IssuesPageTest, EnterOnAFocusedButtonPressesIt) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  focus_page();
  f->w->simulate_keystrokes("j");
  ASSERT_TRUE(me().selected);
  auto target = f->w->bounds_of("issues-filter");
  ASSERT_TRUE(target);
  bool there = false;
  for (int i = 0; i < 30 && !there; ++i) {
    f->window().dispatch_action(gui::FocusNext{});
    f->redraw();
    there = f->window().focused_bounds() == target;
  }
  ASSERT_TRUE(there);
  f->w->simulate_keystrokes("enter");
  f->redraw();
  EXPECT_TRUE(me().menu.has_value());  // the "Filter" menu
  EXPECT_TRUE(seen_of<app::page_request::Open>().empty());
}

TEST_F(IssuesPageTest, TheFilterRowFollowsTheConditionsAndTheEdit) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  EXPECT_FALSE(shows("issues-chip-add"));  // an unedited view without conditions has no row
  f->w->simulate_click("issues-layout-board");
  f->redraw();
  EXPECT_TRUE(shows("issues-board"));
  EXPECT_TRUE(shows("issues-reset"));
  EXPECT_TRUE(shows("issues-save"));
  EXPECT_FALSE(shows("issues-update"));  // a built-in view is never overwritten
  EXPECT_FALSE(shows("issues-clear"));
  auto changed = seen_of<app::page_request::IssueViewChanged>();
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.back().key, "w-demo");
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) {
    issue_view::ViewState s = p.effective_state();
    for (auto field : {issue_view::FilterField::Status, issue_view::FilterField::Creator, issue_view::FilterField::Agent})
      s.filters.push_back({{}, issue_view::FilterOp::Is, field});
    p.edit_view(s, c);
  });
  EXPECT_EQ(views_test::without_spaces(text("issues-filter")), "Filter3");
  EXPECT_EQ(views_test::without_spaces(text("issues-chip-op-2")), "yes");
  f->w->simulate_click("issues-reset");
  f->redraw();
  EXPECT_FALSE(shows("issues-chip-add"));
  EXPECT_EQ(views_test::without_spaces(text("issues-filter")), "Filter");
}

// "Update view" makes a saved view's edit its stored state; the view is then unedited again.
TEST_F(IssuesPageTest, UpdateViewStoresTheEditInTheSavedView) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) {
    p.views.saved.push_back({"v1", "Mine", issue_view::ViewState::defaults()});
    p.set_view_key("v1", c);
  });
  EXPECT_FALSE(shows("issues-update"));
  f->w->simulate_click("issues-layout-board");
  f->redraw();
  ASSERT_TRUE(shows("issues-update"));
  f->w->simulate_click("issues-update");
  f->redraw();
  EXPECT_EQ(me().views.saved[0].state.layout, issue_view::Layout::Board);
  EXPECT_FALSE(me().views.edits.count("v1"));
  EXPECT_FALSE(shows("issues-chip-add"));  // no edit left, no filter row
  EXPECT_TRUE(shows("issues-board"));
  auto changed = seen_of<app::page_request::IssueViewChanged>();
  ASSERT_FALSE(changed.empty());
  ASSERT_EQ(changed.back().views.saved.size(), 1u);
  EXPECT_TRUE(changed.back().views.states.empty());
  EXPECT_EQ(issue_view::IssueViews::from_store(changed.back().views).saved[0].state.layout, issue_view::Layout::Board);
}

// The sub-issue chip lists a parent's sub-issues under it and folds them again, without
// opening the parent.
TEST_F(IssuesPageTest, TheSubIssueChipListsAndFoldsTheSubIssues) {
  auto parent = issue("i-1", api::IssueStatus::InProgress);
  auto sub = issue("i-2", api::IssueStatus::Todo);
  sub.parent_id = "i-1";
  hand({parent, sub});
  const std::string chip = "issue-subs-status:in_progress/i-1";
  const std::string child = "issue-row-status:in_progress/i-1/i-2";
  EXPECT_EQ(views_test::without_spaces(text(chip)), "1sub-issue");
  EXPECT_FALSE(shows(child));
  f->w->simulate_click(chip);
  f->redraw();
  EXPECT_TRUE(shows(child));
  f->w->simulate_click(chip);
  f->redraw();
  EXPECT_FALSE(shows(child));
  EXPECT_TRUE(seen_of<app::page_request::Open>().empty());
}

// In a narrow page the facts at a row's end give way: the title keeps a readable width, and a
// fact either shows whole inside the row or not at all.
TEST_F(IssuesPageTest, ANarrowRowKeepsItsTitleAndDrawsNoFactCut) {
  auto e = issue("i-1", api::IssueStatus::Todo);
  e.title = "Login redirects back to the sign-in page";
  e.due_date = "2026-12-30";
  e.label_ids = {"l-bug"};
  const std::string key = "status:todo/i-1";
  struct Case {
    float width;
    std::uint32_t zoom;
  };
  for (const Case c : {Case{420, 100}, Case{420, 150}, Case{300, 150}}) {
    SCOPED_TRACE(testing::Message() << c.width << " px at " << c.zoom << " %");
    views_test::ZoomScope zoom(c.zoom);
    width = c.width;
    hand({e});
    settle([&] { return !me().labels.empty(); });
    auto row = f->w->bounds_of("issue-row-" + key);
    auto title = f->w->bounds_of("issue-title-" + key);
    ASSERT_TRUE(row && title);
    if (c.width >= 420) {
      EXPECT_GE(title->size.width.value, 60.0f);
    }
    // No glyph of the row is cut by a clip: a fact is drawn whole or not at all.
    const float s = f->window().scale_factor();
    for (const auto& g : f->w->scene().monochrome_sprites()) {
      const auto& b = g.bounds;
      const auto& m = g.content_mask.bounds;
      if (b.origin.y >= (row->bottom().value) * s || b.origin.y + b.size.height <= row->top().value * s) continue;
      const bool outside = b.origin.x >= m.origin.x + m.size.width || b.origin.x + b.size.width <= m.origin.x;
      const bool inside = b.origin.x >= m.origin.x - 0.5f && b.origin.x + b.size.width <= m.origin.x + m.size.width + 0.5f;
      EXPECT_TRUE(outside || inside) << "a glyph at x " << b.origin.x << " cut by a clip from " << m.origin.x << " to "
                                     << m.origin.x + m.size.width;
    }
  }
  width = 1200;
}

// In a narrow page at a large zoom the header keeps its actions inside the page: the new issue
// button's label gives way to its icon rather than running off the page's edge.
TEST_F(IssuesPageTest, ANarrowHeaderKeepsTheNewIssueButtonInsideThePage) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  for (const float w : {520.0f, 370.0f, 300.0f}) {
    SCOPED_TRACE(testing::Message() << w << " px at 150 %");
    views_test::ZoomScope zoom(150);
    width = w;
    f->redraw();
    f->redraw();
    auto button = f->w->bounds_of("issues-new");
    auto layouts = f->w->bounds_of("issues-layout");
    ASSERT_TRUE(button && layouts);
    EXPECT_LE(button->right().value, w + 0.5f);
    EXPECT_LE(layouts->right().value, button->left().value);
  }
  width = 1200;
}

// The strip counts what the list shows as rows of its own: a sub-issue listed under its parent is
// one of the parent's rows. A due date says that it is one.
TEST_F(IssuesPageTest, TheViewCountsLeaveOutSubIssuesUnderTheirParentAndTheDueDateSaysSo) {
  auto parent = issue("i-1", api::IssueStatus::InProgress);
  auto sub = issue("i-2", api::IssueStatus::Todo);
  sub.parent_id = "i-1";
  auto other = issue("i-3", api::IssueStatus::Todo);
  other.due_date = "2026-12-30";
  hand({parent, sub, other});
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) { p.show_view("active", c); });
  EXPECT_EQ(text("issues-view-active"), "Active2");
  EXPECT_EQ(text("issue-due-status:todo/i-3"), "DueDec30");
}

TEST_F(IssuesPageTest, EmptyStatesSayWhyAndOfferTheNextStep) {
  struct Case {
    const char* view;
    const char* query;
    bool hide;
    const char* title;
    std::vector<const char*> actions;
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      {"active", "", false, "Noactiveissues", {"issues-empty-new", "issues-empty-backlog"}, {"issues-empty-clear"}},
      {"review", "", false, "Allcaughtup", {}, {"issues-empty-new", "issues-empty-clear"}},
      {"active", "", true, "Noissuesmatchthefilters", {"issues-empty-clear"}, {"issues-empty-new", "issues-empty-backlog"}},
      {"all", "zz", true, "Noissuesfound", {}, {"issues-empty-new", "issues-empty-clear"}},
      {"all", "   ", false, "Noissuesyet", {"issues-empty-new"}, {"issues-empty-backlog"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.view) + " " + c.query);
    with([&](IssuesPage& p, gui::Context<IssuesPage>& cx) {
      p.set_view_key(c.view, cx);
      p.views.edits.clear();
      p.set_query(c.query, cx);
    });
    // Hidden: one backlog issue that a status condition leaves out (on "active" it is not even
    // listed by the view, so a todo issue stands in there).
    api::IssueEntry only = issue("i-9", std::string(c.view) == "active" ? api::IssueStatus::Todo : api::IssueStatus::Backlog);
    hand(c.hide ? std::vector<api::IssueEntry>{only} : std::vector<api::IssueEntry>{});
    if (c.hide)
      with([](IssuesPage& p, gui::Context<IssuesPage>& cx) {
        issue_view::ViewState s = p.effective_state();
        s.filters = {{{"done"}, issue_view::FilterOp::Is, issue_view::FilterField::Status}};
        p.edit_view(s, cx);
      });
    EXPECT_NE(views_test::without_spaces(views_test::all_text(f->w->scene())).find(c.title), std::string::npos);
    for (const char* id : c.actions) EXPECT_TRUE(shows(id)) << id;
    for (const char* id : c.absent) EXPECT_FALSE(shows(id)) << id;
  }
}

TEST_F(IssuesPageTest, StatusChangesAreWrittenAndFailuresBecomeNotices) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  f->w->simulate_click("issue-status-status:todo/i-1");
  f->redraw();
  EXPECT_TRUE(seen_of<app::page_request::Open>().empty());  // the button does not open the issue
  f->w->simulate_click("menu-row-Todo");  // the current status: nothing is written
  f->redraw();
  EXPECT_TRUE(requests_to("PATCH", "/api/issues/i-1").empty());

  hub().add_route(R"({"method":"PATCH","path":"/api/issues/i-1","times":1,"status":422,"body":{"error":"status is locked"}})");
  f->t.advance_clock(1s);
  f->w->simulate_click("issue-status-status:todo/i-1");
  f->redraw();
  f->w->simulate_click("menu-row-Done");
  settle([&] { return !requests_to("PATCH", "/api/issues/i-1").empty(); });
  auto sent = requests_to("PATCH", "/api/issues/i-1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(json::parse(sent[0].find("body")->as_string())->find("status")->as_string(), "done");
  EXPECT_FALSE(json::parse(sent[0].find("body")->as_string())->find("priority"));
  settle([&] { return views_test::all_text(f->w->scene()).find("locked") != std::string::npos; });
  EXPECT_NE(views_test::without_spaces(views_test::all_text(f->w->scene())).find("Issuechangenotsaved:statusislocked"),
            std::string::npos);
  EXPECT_EQ(me().issues->front().status, api::IssueStatus::Done);  // the local change stays
  EXPECT_FALSE(seen_of<app::page_request::IssueChanged>().empty());
}

TEST_F(IssuesPageTest, ThePriorityMenuWritesOnlyThePriority) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  f->w->simulate_click("issue-priority-status:todo/i-1");
  f->redraw();
  EXPECT_TRUE(seen_of<app::page_request::Open>().empty());
  f->w->simulate_click("menu-row-Urgent");
  settle([&] { return !requests_to("PATCH", "/api/issues/i-1").empty(); });
  auto sent = requests_to("PATCH", "/api/issues/i-1");
  ASSERT_EQ(sent.size(), 1u);
  auto body = json::parse(sent[0].find("body")->as_string());
  EXPECT_EQ(body->find("priority")->as_string(), "urgent");
  EXPECT_FALSE(body->find("status"));
  EXPECT_EQ(me().issues->front().priority, api::IssuePriority::Urgent);
  auto changed = seen_of<app::page_request::IssueChanged>();
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.front().issue.priority, api::IssuePriority::Urgent);
}

// "New issue" asks for an issue without a status; a status group's add button for one in that
// status, and the press does not fold the group.
TEST_F(IssuesPageTest, TheNewButtonsAskForAnIssueInTheirStatus) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  f->w->simulate_click("issues-new");
  f->w->simulate_click("issues-new-todo");
  f->redraw();
  auto asked = seen_of<app::page_request::CreateIssue>();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].status, std::nullopt);
  EXPECT_EQ(asked[1].status, std::optional<api::IssueStatus>(api::IssueStatus::Todo));
  EXPECT_FALSE(asked[1].workspace || asked[1].parent);
  EXPECT_TRUE(shows("issue-row-status:todo/i-1"));  // the group stays open
}

TEST_F(IssuesPageTest, ABoardCardDroppedOnAnotherMovesInFrontOfIt) {
  api::IssueEntry a = issue("i-1", api::IssueStatus::Todo), b = issue("i-2", api::IssueStatus::Todo),
                  m = issue("i-3", api::IssueStatus::Backlog);
  a.position = 1;
  b.position = 2;
  hand({a, b, m});
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) {
    issue_view::ViewState s = p.effective_state();
    s.layout = issue_view::Layout::Board;
    s = issue_view::set_ordering(s, issue_view::Ordering::Manual);
    p.edit_view(s, c);
  });
  ASSERT_TRUE(shows("issues-column-frame-status:todo"));
  f->w->simulate_drag("issue-card-status:backlog/i-3", "issue-card-status:todo/i-2");
  settle([&] { return !requests_to("POST", "/api/issues/i-3/move").empty(); });
  auto sent = requests_to("POST", "/api/issues/i-3/move");
  ASSERT_EQ(sent.size(), 1u);  // the column under the card took no second drop
  json::Value body = *json::parse(sent[0].find("body")->as_string());
  EXPECT_EQ(body.find("beforeId")->as_string(), "i-2");
  EXPECT_EQ(body.find("status")->as_string(), "todo");
  const auto& moved = me().issues->at(2);
  EXPECT_EQ(moved.status, api::IssueStatus::Todo);
  EXPECT_EQ(moved.position, 1.5);

  // Grouped by label the cards are no drag sources: nothing moves.
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) {
    issue_view::ViewState s = p.effective_state();
    s.grouping = issue_view::Grouping::Label;
    p.edit_view(s, c);
  });
  f->w->simulate_drag("issue-card-label:none/i-1", "issue-card-label:none/i-2");
  f->redraw();
  EXPECT_EQ(requests_to("POST", "/api/issues/i-1/move").size(), 0u);
}

// While a card is dragged the column under the pointer is the drop target; a release outside
// every column moves nothing and the mark goes.
TEST_F(IssuesPageTest, TheColumnUnderADraggedCardIsMarkedUntilTheDragEnds) {
  hand({issue("i-1", api::IssueStatus::Todo), issue("i-3", api::IssueStatus::Backlog)});
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) {
    issue_view::ViewState s = p.effective_state();
    s.layout = issue_view::Layout::Board;
    p.edit_view(s, c);
  });
  auto card = f->w->bounds_of("issue-card-status:backlog/i-3");
  auto todo = f->w->bounds_of("issues-column-frame-status:todo");
  ASSERT_TRUE(card && todo);
  f->w->simulate_drag_to(card->center(), {todo->center().x, todo->bottom() - gui::px(20)}, false);
  f->redraw();
  EXPECT_EQ(me().drag_column, std::optional<std::string>("status:todo"));
  EXPECT_EQ(me().drag_issue, std::optional<std::string>("i-3"));
  f->w->simulate_mouse_up({gui::px(4), gui::px(4)});
  f->redraw();
  f->redraw();
  EXPECT_FALSE(me().drag_column || me().drag_issue);
  EXPECT_TRUE(requests_to("POST", "/api/issues/i-3/move").empty());
  EXPECT_TRUE(requests_to("PATCH", "/api/issues/i-3").empty());

  // Let go over the free part of the column: the issue takes the column's status.
  f->w->simulate_drag_to(card->center(), {todo->center().x, todo->bottom() - gui::px(20)}, true);
  settle([&] { return !requests_to("PATCH", "/api/issues/i-3").empty(); });
  auto sent = requests_to("PATCH", "/api/issues/i-3");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(json::parse(sent[0].find("body")->as_string())->find("status")->as_string(), "todo");
  EXPECT_EQ(me().issues->at(1).status, api::IssueStatus::Todo);
}

TEST_F(IssuesPageTest, SaveAsNewViewKeepsThePresetConditionsAsFilters) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) {
    p.set_view_key("active", c);
    issue_view::ViewState s = p.effective_state();
    s.grouping = issue_view::Grouping::Priority;
    p.edit_view(s, c);
  });
  f->w->simulate_click("issues-save");
  f->redraw();
  f->w->simulate_keystrokes("enter");  // the proposed name
  settle([&] { return !me().views.saved.empty(); });
  ASSERT_EQ(me().views.saved.size(), 1u);
  const auto& saved = me().views.saved[0];
  EXPECT_EQ(saved.name, "Active (copy)");
  ASSERT_FALSE(saved.state.filters.empty());
  EXPECT_EQ(saved.state.filters[0].field, issue_view::FilterField::Status);
  EXPECT_EQ(saved.state.grouping, issue_view::Grouping::Priority);
  EXPECT_FALSE(me().views.edits.count("active"));  // "Active" is back to its stored state
  auto opened = seen_of<app::page_request::Open>();
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back().location, state::PageLocation(state::page::Issues{saved.id}));
  auto changed = seen_of<app::page_request::IssueViewChanged>();
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.back().views.saved.size(), 1u);

  // Saved again from the saved view, the copy proposes that view's own name.
  with([&](IssuesPage& p, gui::Context<IssuesPage>& c) { p.set_view_key(saved.id, c); });
  f->w->simulate_click("issues-save");
  f->redraw();
  f->w->simulate_keystrokes("enter");
  settle([&] { return me().views.saved.size() == 2; });
  ASSERT_EQ(me().views.saved.size(), 2u);
  EXPECT_EQ(me().views.saved[1].name, "Active (copy)");
}

// The views live in the page: a prompt confirmed after the page went tells the user nothing was kept.
TEST_F(IssuesPageTest, AViewPromptConfirmedAfterThePageWentSaysNothingWasKept) {
  for (const bool rename : {false, true}) {
    SCOPED_TRACE(rename ? "rename" : "save");
    if (!page) f->t.app().update([&](gui::App& cx) { page = IssuesPage::make(cx, client(), "all"); });
    hand({issue("i-1", api::IssueStatus::Todo)});
    if (rename) {
      with([&](IssuesPage& p, gui::Context<IssuesPage>& c) {
        p.views.saved.push_back({"v1", "Mine", p.effective_state()});
        p.rename_view("v1", f->window(), c);
      });
    } else {
      with([&](IssuesPage& p, gui::Context<IssuesPage>& c) { p.save_as_new_view(f->window(), c); });
    }
    f->redraw();
    ASSERT_EQ(f->dialogs(), 1u);
    page = {};
    f->redraw();
    f->w->simulate_keystrokes("enter");
    f->redraw();
    const auto& notes = f->root.read(f->t.app()).notifications();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(std::string(notes.back().view()),
              rename ? "View not renamed: the issues page was closed." : "View not saved: the issues page was closed.");
  }
}

TEST_F(IssuesPageTest, TheIssuesTopicReloadsOnlyTheLabels) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  settle([&] { return !me().labels.empty(); });
  changes::bump(changes::ChangeTopic::Issues);
  f->t.advance_clock(1s);
  settle([&] { return requests_to("GET", "/api/issue-labels").size() == 2; });
  EXPECT_EQ(requests_to("GET", "/api/issue-labels").size(), 2u);
  EXPECT_TRUE(requests_to("GET", "/api/issues").empty());  // the list comes from the application
}

TEST_F(IssuesPageTest, StudioModeSpeaksOfRequests) {
  state::app_mode::set_current(state::AppMode::Studio);
  hand({issue("i-1", api::IssueStatus::Todo)});
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) {
    issue_view::ViewState s = p.effective_state();
    s.grouping = issue_view::Grouping::None;
    p.edit_view(s, c);
  });
  std::string all = views_test::without_spaces(views_test::all_text(f->w->scene()));
  state::app_mode::set_current(state::AppMode::Dev);
  EXPECT_NE(all.find("Requests"), std::string::npos);
  EXPECT_EQ(views_test::without_spaces(text("issues-new")), "Newrequest");
  EXPECT_FALSE(shows("issues-group-none:"));  // no headers without grouping
  EXPECT_TRUE(shows("issue-row-none:/i-1"));
}

TEST_F(IssuesPageTest, TheDisplayMenuEditsTheViewAndASavedViewCanGo) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  f->w->simulate_click("issues-display");
  f->redraw();
  f->w->simulate_click("menu-row-Show empty groups");
  f->redraw();
  EXPECT_TRUE(me().effective_state().show_empty_groups);
  EXPECT_TRUE(shows("issues-group-status:in_review"));  // an empty group of the status grouping
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) {
    p.views.saved.push_back({"v1", "Mine", issue_view::ViewState::defaults()});
    p.set_view_key("v1", c);
  });
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) { p.delete_view("v1", c); });
  EXPECT_TRUE(me().views.saved.empty());
  auto opened = seen_of<app::page_request::Open>();
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back().location, state::PageLocation(state::page::Issues{"active"}));  // the current view went
}

// The display menu's submenus: a grouping regroups the list, an ordering brings its own direction.
TEST_F(IssuesPageTest, TheDisplayMenuGroupsAndOrdersTheList) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  auto choose = [&](const std::string& submenu, const std::string& item) {
    f->t.advance_clock(1s);  // a click right after a choice is taken as the one that closed the menu
    f->w->simulate_click("issues-display");
    f->redraw();
    auto row = f->w->bounds_of("menu-row-" + submenu);
    ASSERT_TRUE(row) << submenu;
    f->w->simulate_mouse_move(row->center());
    f->redraw();
    ASSERT_TRUE(f->w->bounds_of("menu-row-" + item)) << item;
    f->w->simulate_click("menu-row-" + item);
    f->redraw();
  };
  choose("Grouping", "No grouping");
  EXPECT_EQ(me().effective_state().grouping, issue_view::Grouping::None);
  EXPECT_TRUE(shows("issue-row-none:/i-1"));
  EXPECT_FALSE(shows("issue-row-status:todo/i-1"));
  choose("Ordering", "Title");
  EXPECT_EQ(me().effective_state().ordering, issue_view::Ordering::Title);
  EXPECT_EQ(me().effective_state().direction, issue_view::Direction::Asc);
  choose("Ordering", "Last updated");
  EXPECT_EQ(me().effective_state().direction, issue_view::Direction::Desc);
  auto changed = seen_of<app::page_request::IssueViewChanged>();
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.back().views.states.size(), 1u);  // the edit is what the session keeps
}

// Two changes of one issue reach the hub one after the other, so the later one is what it keeps.
TEST_F(IssuesPageTest, TheWritesOfOneIssueGoOneAfterTheOther) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  hub().add_route(R"({"method":"PATCH","path":"/api/issues/i-1","times":1,"delayMs":200,"body":{}})");
  std::size_t queued = 0;
  with([&](IssuesPage& p, gui::Context<IssuesPage>& c) {
    p.set_issue_status("i-1", api::IssueStatus::Done, f->window(), c);
    p.set_issue_status("i-1", api::IssueStatus::Todo, f->window(), c);
    queued = p.writes["i-1"].size();  // the second waits for the answer to the first
  });
  EXPECT_EQ(queued, 2u);
  settle([&] { return requests_to("PATCH", "/api/issues/i-1").size() == 2; });
  auto sent = requests_to("PATCH", "/api/issues/i-1");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(json::parse(sent[0].find("body")->as_string())->find("status")->as_string(), "done");
  EXPECT_EQ(json::parse(sent[1].find("body")->as_string())->find("status")->as_string(), "todo");
  settle([&] { return me().writes.empty(); });
  EXPECT_TRUE(me().writes.empty());
}

// The hub's answer to the first of two writes knows nothing of the second, nor does a list read
// again before the hub has both: the issue keeps the changes still on their way, or the list (fed
// back from the sidebar) would show them undone until the last answer came.
TEST_F(IssuesPageTest, AnAnswerToAnEarlierWriteKeepsTheChangeStillOnItsWay) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  std::vector<api::IssuePriority> drawn;  // the row's priority after each hand-over
  auto sidebar = f->t.app().subscribe_entity<app::PageRequest>(page.id(), [&](gui::App& cx, const app::PageRequest& r) {
    const auto* changed = std::get_if<app::page_request::IssueChanged>(&r);
    if (!changed) return;
    page.update(cx, [&](IssuesPage& p, gui::Context<IssuesPage>& c) {
      p.set_data({changed->issue}, std::map<std::string, std::string>{{"w-demo", "Demo workspace"}}, {{"s-web", "web"}}, {"w-demo"}, c);
      drawn.push_back(p.issues->front().priority);
    });
  });
  // The hub's answers, in turn (the newest route answers first): the first write's, then the second's.
  auto answer = [](std::string_view priority) {
    return std::string(R"({"method":"PATCH","path":"/api/issues/i-1","times":1,"body":{"id":"i-1","identifier":"DEMO-1",)"
                       R"("workspaceId":"w-demo","number":1,"title":"Issue i-1","status":"done","priority":")") +
           std::string(priority) +
           R"(","labelIds":[],"parentId":null,"links":[],"position":1,"dueDate":null,"estimate":null,"createdBy":"owner",)"
           R"("reviewedAt":null,"createdAt":1,"updatedAt":2,"completedAt":null,"archivedAt":null}})";
  };
  hub().add_route(answer("urgent"));
  hub().add_route(answer("none"));
  with([&](IssuesPage& p, gui::Context<IssuesPage>& c) {
    p.set_issue_status("i-1", api::IssueStatus::Done, f->window(), c);
    p.set_issue_priority("i-1", api::IssuePriority::Urgent, f->window(), c);
    // The list read again meanwhile (the hub's change stream) is the hub's, without either change.
    p.set_data({issue("i-1", api::IssueStatus::Todo)}, std::map<std::string, std::string>{{"w-demo", "Demo workspace"}},
               {{"s-web", "web"}}, {"w-demo"}, c);
    drawn.push_back(p.issues->front().priority);
  });
  EXPECT_EQ(me().issues->front().status, api::IssueStatus::Done);
  settle([&] { return me().writes.empty(); });
  ASSERT_EQ(requests_to("PATCH", "/api/issues/i-1").size(), 2u);
  using P = api::IssuePriority;
  // Picked, then kept through the reload and both answers: never drawn undone in between.
  EXPECT_EQ(drawn, std::vector<P>(5, P::Urgent));
  EXPECT_EQ(me().issues->front().status, api::IssueStatus::Done);
}

// A fold is written over what other views stored in the file since the page read it.
TEST_F(IssuesPageTest, AFoldKeepsTheFoldsOthersWroteMeanwhile) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  auto store = state::sections::store(f->t.app());
  store->set_flag("sidebar.pulls", false, f->t.app());  // the sidebar, after the page was made
  f->w->simulate_click("issues-group-status:todo");
  f->redraw();
  f->t.run_until_parked();
  state::KeyedFile now(state::sections::file_path());  // as the next start reads the file
  EXPECT_EQ(now.flag("sidebar.pulls"), std::optional<bool>(false));
  EXPECT_EQ(now.flag("issues.all.status:todo"), std::optional<bool>(false));
  EXPECT_FALSE(shows("issue-row-status:todo/i-1"));
}

// A long list builds the rows in view; the keyboard brings a row out of view into it.
TEST_F(IssuesPageTest, ALongListIsBuiltOnlyWhereItIsSeen) {
  std::vector<api::IssueEntry> many;
  for (int i = 0; i < 300; ++i) {
    api::IssueEntry e = issue("i-" + std::to_string(1000 + i), api::IssueStatus::Todo);
    e.position = i;
    many.push_back(e);
  }
  hand(many);
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) {
    p.edit_view(issue_view::set_ordering(p.effective_state(), issue_view::Ordering::Manual), c);
  });
  EXPECT_TRUE(shows("issue-row-status:todo/i-1000"));
  EXPECT_FALSE(shows("issue-row-status:todo/i-1299"));
  focus_page();
  f->w->simulate_keystrokes("k");  // from no selection: the last row
  f->redraw();
  EXPECT_EQ(me().selected, std::optional<std::string>("status:todo/i-1299"));
  EXPECT_TRUE(shows("issue-row-status:todo/i-1299"));
}

TEST_F(IssuesPageTest, SlashOpensTheSearchWhichTakesTheKeysUntilItCloses) {
  hand({issue("i-1", api::IssueStatus::Todo)});
  focus_page();
  f->w->simulate_keystrokes("/");
  f->redraw();
  EXPECT_TRUE(me().search_open);
  f->w->simulate_input("jk");  // letters, not moves
  f->redraw();
  EXPECT_EQ(me().query, "jk");
  EXPECT_FALSE(me().selected);
  EXPECT_FALSE(shows("issues-empty-new"));  // a search that finds nothing offers no create action
  f->w->simulate_click("issues-search-close");
  f->redraw();
  EXPECT_FALSE(me().search_open);
  EXPECT_EQ(me().query, "");
  EXPECT_TRUE(me().focus.is_focused(f->window()));
  EXPECT_TRUE(shows("issue-row-status:todo/i-1"));
}

// The grouping is kept from frame to frame; each change the list shows makes it again, a fold or
// a key only lays out or walks the kept rows.
TEST_F(IssuesPageTest, TheListFollowsEveryChangeWhileFramesAloneRegroupNothing) {
  hand({issue("i-1", api::IssueStatus::Todo), issue("i-2", api::IssueStatus::InProgress)});
  std::uint32_t at = me().groupings;
  for (int i = 0; i < 3; ++i) f->redraw();
  EXPECT_EQ(me().groupings, at);

  // A new issue handed over, as the application does when the hub's stream tells of it.
  hand({issue("i-1", api::IssueStatus::Todo), issue("i-2", api::IssueStatus::InProgress), issue("i-3", api::IssueStatus::Todo)});
  EXPECT_TRUE(shows("issue-row-status:todo/i-3"));
  EXPECT_EQ(me().groupings, at + 1);
  at = me().groupings;
  focus_page();
  f->w->simulate_keystrokes("k");  // from no selection: the new last row
  EXPECT_EQ(me().selected, std::optional<std::string>("status:todo/i-3"));
  f->w->simulate_keystrokes("k");
  EXPECT_EQ(me().selected, std::optional<std::string>("status:todo/i-1"));
  f->redraw();
  EXPECT_EQ(me().groupings, at);

  // A fold hides its rows from the list and the keys.
  f->w->simulate_click("issues-group-status:todo");
  f->redraw();
  EXPECT_FALSE(shows("issue-row-status:todo/i-1"));
  EXPECT_TRUE(shows("issue-row-status:in_progress/i-2"));
  focus_page();
  f->w->simulate_keystrokes("j");
  EXPECT_EQ(me().selected, std::optional<std::string>("status:in_progress/i-2"));
  EXPECT_EQ(me().groupings, at);
  f->w->simulate_click("issues-group-status:todo");
  f->redraw();
  EXPECT_TRUE(shows("issue-row-status:todo/i-1"));

  // A search typed, then closed.
  focus_page();
  f->w->simulate_keystrokes("/");
  f->w->simulate_input("i-3");
  f->redraw();
  EXPECT_TRUE(shows("issue-row-status:todo/i-3"));
  EXPECT_FALSE(shows("issue-row-status:todo/i-1"));
  f->w->simulate_click("issues-search-close");
  f->redraw();
  EXPECT_TRUE(shows("issue-row-status:todo/i-1"));

  // A filter chosen from the menu.
  f->w->simulate_click("issues-filter");
  f->redraw();
  f->w->simulate_click("menu-row-Status");
  f->redraw();
  f->w->simulate_click("menu-row-In progress");
  f->redraw();
  EXPECT_TRUE(shows("issue-row-status:in_progress/i-2"));
  EXPECT_FALSE(shows("issue-row-status:todo/i-1"));
}

// "Updated in the last day" lets an issue go when its day is over: the page wakes itself then,
// with nothing else changing.
TEST_F(IssuesPageTest, ATimeFilterFollowsTheClockWhenItsWindowPasses) {
  std::int64_t wall = 1'800'000'000'000;
  with([&](IssuesPage& p, gui::Context<IssuesPage>&) { p.clock = [&wall] { return wall; }; });
  api::IssueEntry fresh = issue("i-1", api::IssueStatus::Todo), old = issue("i-2", api::IssueStatus::Todo);
  fresh.updated_at = wall - kDay + 2000;  // out of the window in two seconds
  old.updated_at = wall - 2 * kDay;
  hand({fresh, old});
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) {
    issue_view::ViewState s = p.effective_state();
    s.filters = {{{"day"}, issue_view::FilterOp::Is, issue_view::FilterField::Updated}};
    p.edit_view(s, c);
  });
  EXPECT_TRUE(shows("issue-row-status:todo/i-1"));
  EXPECT_FALSE(shows("issue-row-status:todo/i-2"));

  std::uint32_t wakes = 0;
  gui::Subscription watch = f->t.app().observe_entity(page.id(), [&](gui::App&) { ++wakes; });
  wall += 1000;
  f->t.advance_clock(1s);
  f->t.run_until_parked();
  EXPECT_EQ(wakes, 0u);  // still within its day
  f->redraw();
  EXPECT_TRUE(shows("issue-row-status:todo/i-1"));
  wall += 1500;
  f->t.advance_clock(1500ms);
  f->t.run_until_parked();
  EXPECT_GE(wakes, 1u);
  f->redraw();
  EXPECT_FALSE(shows("issue-row-status:todo/i-1"));
}

// A long list is grouped again off the main thread: what is shown stays until the grouping of
// the newest ask is in, and an older one that comes later is dropped.
TEST_F(IssuesPageTest, ALongListIsRegroupedOffTheMainThreadAndTheNewestAskWins) {
  std::vector<api::IssueEntry> many;
  for (int i = 0; i < 600; ++i) many.push_back(issue("i-" + std::to_string(1000 + i), api::IssueStatus::Todo));
  hand(many);
  EXPECT_TRUE(shows("issues-group-status:todo"));
  std::string while_asked;
  with([&](IssuesPage& p, gui::Context<IssuesPage>& c) {
    p.set_query("i-1001", c);
    p.shown(p.now(), c);
    while_asked = (*p.list_snapshot)->key.query;
    p.set_query("i-1599", c);
    p.shown(p.now(), c);
  });
  EXPECT_EQ(while_asked, "");
  settle([&] { return shows("issue-row-status:todo/i-1599"); });
  EXPECT_TRUE(shows("issue-row-status:todo/i-1599"));
  EXPECT_FALSE(shows("issue-row-status:todo/i-1001"));
  EXPECT_EQ((*me().list_snapshot)->key.query, "i-1599");

  // A search taken back before its answer is in: what shows is right again, the answer is dropped.
  std::uint32_t asked = me().groupings;
  with([&](IssuesPage& p, gui::Context<IssuesPage>& c) {
    p.set_query("i-1001", c);
    p.set_query("i-1599", c);
  });
  settle([&] { return !me().grouping_asked; });
  EXPECT_EQ(me().groupings, asked + 1);
  EXPECT_EQ((*me().list_snapshot)->key.query, "i-1599");
  EXPECT_TRUE(shows("issue-row-status:todo/i-1599"));
}

// The rows of a long list, kept and made off the main thread, as a grouping made afresh from the
// page's inputs lays them out: after a search, new labels, another grouping, a push and a fold.
TEST_F(IssuesPageTest, ALongListKeptBetweenFramesFollowsEachChangeAsAFreshGrouping) {
  std::vector<api::IssueEntry> many;
  for (int i = 0; i < 700; ++i) {
    api::IssueEntry e = issue("i-" + std::to_string(1000 + i), static_cast<api::IssueStatus>(i % 6));
    e.label_ids = {"l-" + std::to_string(i % 4)};
    if (i % 7 == 3) e.parent_id = "i-" + std::to_string(999 + i);
    many.push_back(std::move(e));
  }
  hand(many);
  settle([&] { return !me().labels.empty(); });
  auto flat = [](const IssuesPage::Shown& s) {
    std::vector<std::string> out;
    for (std::size_t ix = 0; ix < s.item_count(); ++ix) {
      const IssuesPage::ListItem item = s.item(ix);
      const issue_view::Group& g = s.result->groups[item.group];
      if (item.footer) out.push_back("hidden " + std::to_string(s.result->hidden));
      else if (!item.entry) out.push_back(g.key + " " + std::to_string(g.count));
      else out.emplace_back(g.entries[*item.entry].key);
    }
    return out;
  };
  auto fresh = [&] {
    const IssuesPage& p = me();
    IssuesPage::GroupKey key = p.group_key();
    issue_view::GroupSources sources = p.group_sources();
    issue_view::GroupInput in;
    in.issues = *key.source;
    in.preset = key.view.preset;
    in.state = &key.state;
    in.query = key.query;
    in.now_ms = p.now();
    in.hits = &key.hits;
    in.sources = &sources;
    in.expanded = &key.expanded;
    issue_view::GroupsResult r = issue_view::group_issues(in);
    std::vector<bool> open = p.folds_of(key, r);
    return flat(*IssuesPage::lay_out(key, std::make_shared<const issue_view::GroupsResult>(std::move(r)), 0, std::move(open)));
  };
  // The first row laid out is the one drawn at the top.
  auto follows = [&](std::string_view step) {
    settle([&] { return !me().grouping_asked && flat(**me().list_snapshot) == fresh(); });
    std::vector<std::string> rows = flat(**me().list_snapshot);
    EXPECT_EQ(rows, fresh()) << step;
    auto row = std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.find('/') != std::string::npos; });
    EXPECT_TRUE(row != rows.end() && shows("issue-row-" + *row)) << step;
    return rows;
  };
  follows("handed");

  with([](IssuesPage& p, gui::Context<IssuesPage>& c) { p.set_query("i-12", c); });
  for (const auto& r : follows("search"))
    EXPECT_TRUE(r.find('/') == std::string::npos || r.find("/i-12") != std::string::npos) << r;
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) { p.set_query("", c); });
  follows("search cleared");

  with([](IssuesPage& p, gui::Context<IssuesPage>& c) {
    issue_view::ViewState s = p.effective_state();
    s.grouping = issue_view::Grouping::Label;
    p.edit_view(s, c);
  });
  follows("by label");
  with([](IssuesPage& p, gui::Context<IssuesPage>& c) {
    std::vector<api::IssueLabel> labels;
    for (int i = 3; i >= 0; --i) {
      api::IssueLabel l;
      l.id = "l-" + std::to_string(i);
      l.name = "area " + std::to_string(3 - i);
      labels.push_back(l);
    }
    p.set_labels("w-demo", std::move(labels), c);
  });
  EXPECT_EQ(follows("labels").front().substr(0, 10), "label:l-3 ");  // "area 0" first

  many[0].label_ids = {"l-2"};
  many.pop_back();
  hand(many);
  std::vector<std::string> pushed = follows("push");
  EXPECT_TRUE(std::find(pushed.begin(), pushed.end(), "label:l-2/i-1000") != pushed.end());

  with([](IssuesPage& p, gui::Context<IssuesPage>& c) { p.toggle_group(p.fold_key("label:l-3"), c); });
  std::vector<std::string> folded = follows("fold");
  EXPECT_EQ(folded[1].substr(0, 10), "label:l-2 ");

  // Folds and unfolds of the same grouping share it: the list's rows follow each one, and the
  // keys walk what is shown.
  std::shared_ptr<const issue_view::GroupsResult> grouped = (*me().list_snapshot)->result;
  auto fold = [&](const std::string& group, std::string_view step) {
    with([&](IssuesPage& p, gui::Context<IssuesPage>& c) { p.toggle_group(p.fold_key(group), c); });
    f->redraw();
    std::vector<std::string> rows = follows(step);
    EXPECT_EQ((*me().list_snapshot)->result, grouped) << step;
    EXPECT_EQ(me().list_state->item_count(), rows.size()) << step;
    return rows;
  };
  fold("label:l-1", "second fold");
  fold("label:l-3", "first unfolded");
  std::vector<std::string> rows = fold("label:l-0", "last fold");
  auto in = [&](std::string_view prefix) {
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.starts_with(prefix); });
  };
  EXPECT_TRUE(in("label:l-3/"));
  EXPECT_FALSE(in("label:l-1/") || in("label:l-0/"));
  focus_page();
  f->w->simulate_keystrokes("k");  // from no selection: the last row shown
  auto last = std::find_if(rows.rbegin(), rows.rend(), [](const std::string& r) { return r.find('/') != std::string::npos; });
  EXPECT_EQ(me().selected, std::optional<std::string>(*last));
}

}  // namespace
