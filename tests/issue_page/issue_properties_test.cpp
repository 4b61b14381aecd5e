// The issue page's properties panel beside the page, and its sub-issues, on the fixture hub: what
// the rows show, the menus and prompts behind them, the one-key patches they send (one at a time),
// the links and "Open together".
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "../support/hub_page.h"
#include "page_connection.h"
#include "../support/scene_text.h"
#include "../support/test_files.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "json/json.h"
#include "assets/assets.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "state/issue_page/page.h"
#include "views/issue_page/page.h"
#include "views/sidebar/queries.h"
#include "views/ui/page_link.h"
#include "views/dialogs/dialogs.h"

namespace {

using gui::px;

// The page and its panel side by side, as the window shows them.
struct Both {
  gui::Entity<IssuePage> page;
  // Kept in the view so that the listening lasts as long as the page is shown.
  gui::Subscription requests;
  // The panel is a view of its own that the page holds but does not draw here, so it has to be
  // placed beside it. In the 1400 px window the panel takes 360 px and the page the remaining
  // 1040.
  gui::AnyElement render(gui::Window&, gui::Context<Both>& cx) {
    return gui::AnyElement(gui::div().flex().size_full()
                               .child(gui::div().flex_1().h_full().child(gui::AnyElement(gui::AnyView(page))))
                               .child(gui::div().w(px(360)).h_full().child(gui::AnyElement(gui::AnyView(page.read(cx).properties)))));
  }
};

// An issue of the test workspace with the given extra fields (JSON members).
std::string issue_json(const std::string& id, const std::string& extra) {
  return R"({"id": ")" + id + R"(", "identifier": "T-)" + id.substr(2) + R"(", "workspaceId": "w-demo", "number": 1,
    "title": "Issue )" + id + R"(", "status": "todo", "priority": "none", "labelIds": [], "parentId": null, "links": [],
    "position": 1, "dueDate": null, "estimate": null, "createdBy": "owner", "reviewedAt": null, "createdAt": 1,
    "updatedAt": 1, "completedAt": null, "archivedAt": null)" + (extra.empty() ? "" : ", " + extra) + "}";
}

// Builds the same identifier, title and workspace as issue_json, so a listed issue agrees with the
// hub's answer for it. The id is copied, not moved, because the identifier and the title are made
// from it afterwards.
api::IssueEntry entry(std::string id, std::optional<std::string> parent, api::IssueStatus status) {
  api::IssueEntry e;
  e.id = id;
  e.identifier = "T-" + id.substr(2);
  e.workspace_id = "w-demo";
  e.title = "Issue " + id;
  e.parent_id = std::move(parent);
  e.status = status;
  return e;
}

// A test sets the fixture hub's routes, opens an issue, acts on the page and then reads two
// records: the hub's log, through bodies(), for what was sent, and requests_ and opened_ for what
// the page asked of the application. Opening again within a test replaces the window but clears
// none of these, so a test that counts across openings must clear them itself or use another issue
// id.
class IssueProperties : public test_support::HubPageTest {
 protected:
  void SetUp() override {
    HubPageTest::SetUp();
    connection_ = issue_page_test::connection();
  }
  // The window goes first, then the test's own handles to the views. Settling before the base
  // class tears down lets whatever their release sets off run while the application is still
  // there.
  void TearDown() override {
    w.reset();
    both_ = {};
    page_ = {};
    settle();
    HubPageTest::TearDown();
  }
  // Opens `id`, answered with `extra` fields, and hands the page `list` as the workspace's issues.
  void open(const std::string& id, const std::string& extra, std::vector<api::IssueEntry> list = {},
            std::vector<api::DocumentEntry> documents = {}, std::vector<api::SpaceSummary> spaces = {}) {
    // The full issue needs content, comments and activity, which the patch answer leaves out. The
    // comma is added only after a non-empty extra, so an issue without extras does not start with
    // a stray one.
    const std::string body = issue_json(id, extra + std::string(extra.empty() ? "" : ", ") +
                                                R"("content": "", "comments": [], "activity": [])");
    // Kept as text because patch_route() deletes the hub's routes and must put this one back.
    get_route_ = R"({"method": "GET", "path": "/api/issues/)" + id + R"(", "body": )" + body + "}";
    route(get_route_);
    // The patch answers the issue as it was opened.
    route(R"({"method": "PATCH", "path": "/api/issues/)" + id + R"(", "body": )" + issue_json(id, extra) + "}");
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{px(0), px(0)}, {px(1400), px(1200)}};
    w.emplace(t.open_window([&](gui::Window& w, gui::App& cx) {
      page_ = IssuePage::make(cx, api::ApiClient(connection_), id, w.id());
      both_ = cx.new_entity<Both>([&](gui::Context<Both>& c) {
        Both b;
        b.page = page_;
        // Subscribed while the window is being built, so requests made during the first load are
        // recorded too.
        b.requests = c.subscribe(page_, [this](Both&, gui::Entity<IssuePage>&, const app::PageRequest& e, gui::Context<Both>&) {
          requests_.push_back(e);
        });
        return b;
      });
      // Records the pages to open instead of showing them, so a test can compare the list.
      page_link::register_window(w.id(), [this](state::SavedPage p, gui::Window&, gui::App&) { opened_.push_back(std::move(p)); });
      return gui::AnyView(kit::Root::make(cx, gui::AnyView(both_)));
    }, options));
    settle();
    // The lists are handed over once the first load has settled, as the page does not fetch them
    // itself in these tests. They are moved, so open() has no further use for them.
    page_.update(t.app(), [&](::IssuePage& p, gui::Context<::IssuePage>& c) {
      p.set_workspace_data(std::move(list), std::move(documents), std::move(spaces), c);
    });
    settle();
  }
  // Settles after the click, so an answer the hub gives without delay is in by the time this
  // returns. A test that looks at the moment before the answer calls simulate_click itself.
  void click(const char* id) {
    w->simulate_click(id);
    settle();
  }
  // The bodies the hub received for `method path`, oldest first.
  std::vector<json::Value> bodies(const std::string& line) {
    // The hub's own log is the source, so this sees what really went over the connection. The line
    // must match exactly, as in "PATCH /api/issues/i-7". A log that cannot be read also gives an
    // empty list.
    std::vector<json::Value> out;
    auto answer = connection_->request("GET", "/__fixture/requests", std::nullopt, std::nullopt);
    if (!answer) return out;
    auto parsed = json::parse(answer->body);
    if (!parsed) return out;
    for (const json::Value& e : parsed->as_array()) {
      const json::Value* method = e.find("method");
      const json::Value* target = e.find("target");
      const json::Value* body = e.find("body");
      if (method && target && (method->as_string() + " " + target->as_string()) == line) {
        json::Value v;
        // The log holds a body as text, so it is parsed a second time. A request without a
        // readable body still adds a default value, which keeps the number of entries equal to the
        // number of requests.
        if (body && body->is_string())
          if (auto b = json::parse(body->as_string())) v = *b;
        out.push_back(std::move(v));
      }
    }
    return out;
  }
  // Drives the fixture hub itself: its routes and its log. ASSERT in a helper leaves the helper
  // alone, so the test carries on after a failure here.
  void control(const std::string& method, const std::string& path, std::optional<std::string> body) {
    auto answer = connection_->request(method, path, body ? std::optional<std::string>("application/json") : std::nullopt, body);
    ASSERT_TRUE(answer && answer->status == 200) << path;
  }
  void route(const std::string& json) { control("POST", "/__fixture/routes", json); }
  // The hub's copy of `id` changes behind the page's back (an agent's edit), and its patch answers that.
  void hub_now(const std::string& id, const std::string& extra) {
    // Drops every route, among them those a test added for other paths, which it must then add
    // again. The new answer replaces get_route_, so a later patch_route() keeps it. Here extra
    // must not be empty, as a comma follows it directly.
    control("DELETE", "/__fixture/routes", std::nullopt);
    get_route_ = R"({"method": "GET", "path": "/api/issues/)" + id + R"(", "body": )" +
                 issue_json(id, extra + R"(, "content": "", "comments": [], "activity": [])") + "}";
    route(get_route_);
    route(R"({"method": "PATCH", "path": "/api/issues/)" + id + R"(", "body": )" + issue_json(id, extra) + "}");
  }
  // The opened issue's patch answered otherwise (the later of two equal overrides wins).
  void patch_route(const std::string& json) {
    // Deleting the routes also drops the answer for loading the issue, and without it a reload
    // would have nothing to get.
    control("DELETE", "/__fixture/routes", std::nullopt);
    route(get_route_);
    route(json);
  }
  // Spaces and line breaks are taken out, so expected texts are written as "Inreview" and do not
  // depend on where a line wraps.
  std::string text(const char* id) {
    std::string out;
    for (char c : no_spaces(scene_text(*w, id)))
      if (c != '\n') out.push_back(c);
    return out;
  }
  bool shown(const std::string& id) { return w->bounds_of(id).has_value(); }
  ::IssuePage& page() { return const_cast<::IssuePage&>(page_.read(t.app())); }
  template <class R>
  std::vector<R> seen() {
    // Picks the requests of one type and keeps the order in which they came, so front() is the
    // earliest.
    std::vector<R> out;
    for (const auto& r : requests_)
      if (const auto* x = std::get_if<R>(&r)) out.push_back(*x);
    return out;
  }
  std::vector<std::string> notices() {
    std::vector<std::string> out;
    for (const auto& n : kit::root_of(w->window())->read(t.app()).notifications()) out.push_back(n.str());
    return out;
  }

  std::shared_ptr<corvex::remote::Connection> connection_;
  // A handle of the test's own, so the page can be read and changed from outside the window.
  gui::Entity<::IssuePage> page_;
  gui::Entity<Both> both_;
  // What the page asked of the application, oldest first, over all openings in the test.
  std::vector<app::PageRequest> requests_;
  // Pages asked for through the window's page link, which is the way "Open together" goes.
  std::vector<state::SavedPage> opened_;
  std::string get_route_;
};

TEST_F(IssueProperties, PanelShowsEachPropertyOfTheIssue) {
  // Issue i-1 is listed so that the parent row has an identifier and a title to show; the id alone
  // gives neither.
  open("i-7", R"("status": "in_review", "priority": "high", "labelIds": ["l-gone", "l-bug"], "dueDate": "2026-03-07",
       "parentId": "i-1", "createdBy": "agent:claude", "reviewedAt": 5)",
       {entry("i-1", std::nullopt, api::IssueStatus::Todo)});
  EXPECT_EQ(text("issue-status"), "Inreview");
  EXPECT_EQ(text("issue-priority"), "High");
  EXPECT_EQ(text("issue-labels"), "bug");  // the unknown label shows nothing
  EXPECT_EQ(text("issue-due"), "Mar7");
  EXPECT_NE(text("issue-parent").find("T-1Issuei-1"), std::string::npos);
  EXPECT_TRUE(shown("issue-parent-remove"));
  EXPECT_EQ(text("issue-links-empty"), "Documents,spaces,branchesandpull&mergerequeststhisissueisabout.");
  EXPECT_NE(text("issue-created").find("Createdbyanagent"), std::string::npos);
  EXPECT_EQ(text("issue-archive"), "Archiveissue");

  // A parent that is not listed shows the picker instead, without a remove button.
  page_.update(t.app(), [](::IssuePage& p, gui::Context<::IssuePage>& c) { p.set_workspace_data({}, {}, {}, c); });
  settle();
  EXPECT_EQ(text("issue-parent"), "Setparent");
  EXPECT_FALSE(shown("issue-parent-remove"));
}

TEST_F(IssueProperties, AMenuChoiceChangesTheIssueAtOnceAndSendsOneKey) {
  open("i-7", "");
  click("issue-status");
  ASSERT_TRUE(page().open_menu.has_value());
  // Not settled yet, so the next line sees the menu closed by the choice itself and not by the
  // hub's answer.
  w->simulate_click("menu-row-In review");
  EXPECT_FALSE(page().open_menu.has_value());
  settle();
  ASSERT_FALSE(seen<app::page_request::IssueChanged>().empty());
  EXPECT_EQ(seen<app::page_request::IssueChanged>().front().issue.status, api::IssueStatus::InReview);
  auto sent = bodies("PATCH /api/issues/i-7");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(json::to_text(sent[0]), R"({"status":"in_review"})");
  // The counter is back at zero once the answer is in; the waiting loops in other tests rely on
  // that.
  EXPECT_EQ(page().writes_in_flight, 0u);
}

// The patch route answers with the issue as opened, so each case starts from the same label, date
// and parent.
TEST_F(IssueProperties, EachSetterSendsItsOneKey) {
  open("i-7", R"("labelIds": ["l-a"], "dueDate": "2026-01-02", "parentId": "i-1")");
  struct Case {
    const char* name;
    std::function<void(::IssuePage&, gui::Context<::IssuePage>&)> act;
    const char* body;
  };
  // Choosing the status the issue already has still sends it. Clearing a date or a parent sends an
  // explicit null, since a key left out would mean no change.
  const Case cases[] = {
      {"status again", [](auto& p, auto& c) { p.set_status(api::IssueStatus::Todo, c); }, R"({"status":"todo"})"},
      {"priority", [](auto& p, auto& c) { p.set_priority(api::IssuePriority::Urgent, c); }, R"({"priority":"urgent"})"},
      {"label off", [](auto& p, auto& c) { p.toggle_label("l-a", c); }, R"({"labelIds":[]})"},
      {"due cleared", [](auto& p, auto& c) { p.set_due_date(std::nullopt, c); }, R"({"dueDate":null})"},
      {"due set", [](auto& p, auto& c) { p.set_due_date("2026-05-01", c); }, R"({"dueDate":"2026-05-01"})"},
      {"parent removed", [](auto& p, auto& c) { p.set_parent(std::nullopt, c); }, R"({"parentId":null})"},
      {"links", [](auto& p, auto& c) { p.set_links({api::IssueLink::Document{"d-1"}}, c); }, R"({"links":[{"kind":"document","id":"d-1"}]})"},
  };
  for (const auto& c : cases) {
    // Empties the log so that the count below covers this case alone.
    control("DELETE", "/__fixture/requests", std::nullopt);
    page_.update(t.app(), [&](::IssuePage& p, gui::Context<::IssuePage>& cx) { c.act(p, cx); });
    settle();
    auto sent = bodies("PATCH /api/issues/i-7");
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(json::to_text(sent[0]), c.body) << c.name;
  }
}

TEST_F(IssueProperties, ArchivingLeavesForTheActiveListAndRestoringStays) {
  open("i-7", "");
  click("issue-archive");
  ASSERT_EQ(json::to_text(bodies("PATCH /api/issues/i-7").at(0)), R"({"archived":true})");
  auto opens = seen<app::page_request::Open>();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].location, state::PageLocation(state::page::Issues{"active"}));

  // The patch was answered with an issue that is not archived, so the archive time is set by hand
  // and the page told to draw again. Clearing the requests lets the last check see only what
  // restoring asks for.
  requests_.clear();
  page_.update(t.app(), [](::IssuePage& p, gui::Context<::IssuePage>& c) {
    p.issue->issue.archived_at = 5;
    c.notify();
  });
  settle();
  EXPECT_EQ(text("issue-archive"), "Restoreissue");
  page_.update(t.app(), [](::IssuePage& p, gui::Context<::IssuePage>& c) { p.toggle_archived(c); });
  // Read before settling: the page restores the issue before the hub has answered.
  EXPECT_FALSE(page().issue->issue.archived_at.has_value());
  settle();
  // The log was not cleared, so entry 0 is the archiving and entry 1 the restoring.
  EXPECT_EQ(json::to_text(bodies("PATCH /api/issues/i-7").at(1)), R"({"archived":false})");
  EXPECT_TRUE(seen<app::page_request::Open>().empty());
}

TEST_F(IssueProperties, QuickTogglesGoOutInOrderOneAfterTheOther) {
  open("i-7", R"("labelIds": ["l-a", "l-b"])");
  // The first patch is answered late; sent side by side, the second answer would come first.
  patch_route(R"({"method": "PATCH", "path": "/api/issues/i-7", "body": )" + issue_json("i-7", R"("labelIds": ["second"])") + "}");
  // Used for one request, after which the route above answers. The texts "first" and "second"
  // stand for no real label; they show which answer the page took.
  route(R"({"method": "PATCH", "path": "/api/issues/i-7", "times": 1, "delayMs": 300, "body": )" +
        issue_json("i-7", R"("labelIds": ["first"])") + "}");
  page_.update(t.app(), [](::IssuePage& p, gui::Context<::IssuePage>& c) {
    p.toggle_label("l-a", c);
    p.toggle_label("l-a", c);
  });
  // The first toggle leaves l-b, the second puts l-a back at the end. Nothing has settled yet, so
  // this is the page's own doing, with one write on its way and one waiting behind it.
  EXPECT_EQ(page().issue->issue.label_ids, (std::vector<std::string>{"l-b", "l-a"}));
  EXPECT_EQ(page().writes_in_flight, 2u);
  // Waits for both writes, with a limit so that a lost answer fails the test instead of hanging
  // it.
  for (int i = 0; i < 100 && page().writes_in_flight > 0; ++i) settle();
  auto sent = bodies("PATCH /api/issues/i-7");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(json::to_text(sent[0]), R"({"labelIds":["l-b"]})");
  EXPECT_EQ(json::to_text(sent[1]), R"({"labelIds":["l-b","l-a"]})");
  // The sidebar hears each answer in turn; the first one with the toggle still queued behind it.
  std::vector<std::vector<std::string>> changed;
  for (const auto& c : seen<app::page_request::IssueChanged>()) changed.push_back(c.issue.label_ids);
  ASSERT_GE(changed.size(), 4u);
  // Entries 0 and 1 come from the toggles themselves. Entry 2 is the first answer: the hub said
  // "first", but the queued patch carries the whole label list and is laid over it, giving l-b and
  // l-a. With nothing left in the queue, entry 3 is the hub's list as it stands.
  EXPECT_EQ(changed[2], (std::vector<std::string>{"l-b", "l-a"}));
  EXPECT_EQ(changed[3], (std::vector<std::string>{"second"}));
}

// What the page showed each time it drew again, while writes were still out.
struct WriteWatch {
  struct Shown {
    std::uint32_t writes;
    api::IssueStatus status;
    std::vector<std::string> labels;
  };
  // One entry per notification of the page, in order, so a state that lasted for a moment is
  // caught too.
  std::vector<Shown> shown;
  gui::Subscription observing;
  std::function<void(gui::App&)> on_second;  // once, when one write of three has been answered
  gui::AnyElement render(gui::Window&, gui::Context<WriteWatch>&) { return gui::AnyElement(gui::div()); }
};

TEST_F(IssueProperties, AnAnswerKeepsTheChangesStillWaitingToGoOut) {
  open("i-7", R"("labelIds": ["l-a"])");
  // The first answer knows only the first change; the other two are still queued behind it.
  patch_route(R"({"method": "PATCH", "path": "/api/issues/i-7", "body": )" +
              issue_json("i-7", R"("status": "done", "labelIds": ["l-b", "l-c"])") + "}");
  route(R"({"method": "PATCH", "path": "/api/issues/i-7", "times": 1, "delayMs": 300, "body": )" +
        issue_json("i-7", R"("status": "done", "labelIds": ["l-b"])") + "}");
  route(R"({"method": "PATCH", "path": "/api/issues/i-7", "times": 1, "delayMs": 300, "body": )" +
        issue_json("i-7", R"("status": "done")") + "}");
  route(R"({"method": "PATCH", "path": "/api/issues/i-7", "times": 1, "delayMs": 50, "body": )" +
        issue_json("i-7", R"("labelIds": [])") + "}");
  auto page = page_;
  auto watch = t.app().new_entity<WriteWatch>([&](gui::Context<WriteWatch>& c) {
    WriteWatch ww;
    ww.observing = c.observe(page, [](WriteWatch& me, gui::Entity<::IssuePage>& pe, gui::Context<WriteWatch>& wc) {
      const ::IssuePage& p = pe.read(wc);
      // The page may notify before its issue is there, and then there is nothing to record.
      if (!p.issue) return;
      me.shown.push_back({p.writes_in_flight, p.issue->issue.status, p.issue->issue.label_ids});
      if (p.writes_in_flight == 2 && me.on_second) {
        // Taken out and set to null first, so it runs once even if the page notifies again with
        // two writes out. A moved-from function is left in an unspecified state, hence the
        // explicit null.
        auto then = std::move(me.on_second);
        me.on_second = nullptr;
        // Put off until after this callback, so the page is not changed from inside its own
        // notification.
        wc.app().defer([then](gui::App& a) { then(a); });
      }
    });
    // Chosen while the other two changes are still out: it builds on them, not on the first answer.
    ww.on_second = [page](gui::App& a) {
      page.update(a, [](::IssuePage& p, gui::Context<::IssuePage>& c) { p.toggle_label("l-c", c); });
    };
    return ww;
  });
  // Three changes in one go: l-a off leaves no labels, the status becomes Done, and l-b on makes
  // the list just l-b.
  page_.update(t.app(), [](::IssuePage& p, gui::Context<::IssuePage>& c) {
    p.toggle_label("l-a", c);
    p.set_status(api::IssueStatus::Done, c);
    p.toggle_label("l-b", c);
  });
  for (int i = 0; i < 100 && page_.read(t.app()).writes_in_flight > 0; ++i) settle();
  for (const auto& s : watch.read(t.app()).shown) {
    // With no write out there is no waiting change to keep, and the page shows the hub's answer
    // alone.
    if (s.writes == 0) continue;
    EXPECT_EQ(s.status, api::IssueStatus::Done) << s.writes << " writes out";
    EXPECT_NE(std::find(s.labels.begin(), s.labels.end(), "l-b"), s.labels.end()) << s.writes << " writes out";
    EXPECT_EQ(std::find(s.labels.begin(), s.labels.end(), "l-a"), s.labels.end()) << s.writes << " writes out";
  }
  auto sent = bodies("PATCH /api/issues/i-7");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(json::to_text(sent[2]), R"({"labelIds":["l-b"]})");
  // Built on the first answer's empty list, this would have been l-c alone, and l-b would have
  // been lost.
  EXPECT_EQ(json::to_text(sent[3]), R"({"labelIds":["l-b","l-c"]})");
}

TEST_F(IssueProperties, AFailedWriteKeepsTheChangeUntilTheReloadAndRaisesANotice) {
  open("i-7", "");
  // The load route stays in place with the unchanged issue, which is what the reload after the
  // failure brings back. The delay leaves time to look at the page before the failure arrives.
  patch_route(R"({"method": "PATCH", "path": "/api/issues/i-7", "status": 500, "delayMs": 200, "body": {"error": "boom"}})");
  page_.update(t.app(), [](::IssuePage& p, gui::Context<::IssuePage>& c) {
    p.set_priority(api::IssuePriority::Low, c);
    p.set_status(api::IssueStatus::Done, c);
  });
  // Draws without settling, so the checks read the page while both writes are still out.
  w->draw();
  EXPECT_EQ(text("issue-status"), "Done");  // shown before the hub answered
  EXPECT_EQ(text("issue-priority"), "Low");
  for (int i = 0; i < 100 && page().writes_in_flight > 0; ++i) settle();
  settle();
  // Each write fails on its own and raises its own notice, so the first failure does not stop the
  // second write from being sent.
  EXPECT_EQ(notices(), (std::vector<std::string>{"Issue change not saved: the server did not answer.",
                                                 "Issue change not saved: the server did not answer."}));
  EXPECT_EQ(text("issue-status"), "Todo");  // the reload brought the hub's state back
}

TEST_F(IssueProperties, AnEditBeforeTheIssueLoadedSendsNothing) {
  // The slow answer keeps the page without its issue while the edit is made.
  route(R"({"method": "GET", "path": "/api/issues/i-8", "delayMs": 400, "body": {}})");
  gui::WindowOptions options;
  w.emplace(t.open_window([&](gui::Window& w, gui::App& cx) {
    page_ = IssuePage::make(cx, api::ApiClient(connection_), "i-8", w.id());
    // Edits the page while the window is still being built, before the load can have been
    // answered.
    page_.update(cx, [](::IssuePage& p, gui::Context<::IssuePage>& c) { p.set_status(api::IssueStatus::Done, c); });
    return gui::AnyView(kit::Root::make(cx, gui::AnyView(page_)));
  }, options));
  // The edit is dropped, not kept for later: no write is counted and none is sent.
  EXPECT_EQ(page().writes_in_flight, 0u);
  EXPECT_TRUE(bodies("PATCH /api/issues/i-8").empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(450));  // the load's answer, before the app goes
  settle();
}

TEST_F(IssueProperties, ParentPickerOffersOpenIssuesOutsideTheFamily) {
  // The list holds one issue per reason to be left out: the issue itself, a child of it and a
  // finished one. Only i-5 remains.
  open("i-7", "", {entry("i-7", std::nullopt, api::IssueStatus::Todo), entry("i-3", "i-7", api::IssueStatus::Todo),
                   entry("i-4", std::nullopt, api::IssueStatus::Done), entry("i-5", std::nullopt, api::IssueStatus::Backlog)});
  click("issue-parent");
  ASSERT_TRUE(page().open_menu.has_value());
  EXPECT_FALSE(shown("menu-row-T-3 Issue i-3"));  // a child
  EXPECT_FALSE(shown("menu-row-T-4 Issue i-4"));  // done
  click("menu-row-T-5 Issue i-5");
  EXPECT_EQ(json::to_text(bodies("PATCH /api/issues/i-7").at(0)), R"({"parentId":"i-5"})");
  EXPECT_EQ(seen<app::page_request::IssueChanged>().at(0).issue.parent_id, std::optional<std::string>("i-5"));
}

TEST_F(IssueProperties, ParentPickerGlyphsSitOnTheirLabelsLine) {
  open("i-7", "", {entry("i-7", std::nullopt, api::IssueStatus::Todo), entry("i-5", std::nullopt, api::IssueStatus::Backlog)});
  click("issue-parent");
  w->draw();
  auto row = w->bounds_of("menu-row-T-5 Issue i-5");
  ASSERT_TRUE(row);
  // Element bounds are in logical pixels and sprites in device pixels, so the row is scaled up
  // before the two are compared.
  const float scale = w->window().scale_factor();
  const float mid = (row->top().value + row->size.height.value / 2) * scale;
  bool found = false;
  for (const auto& s : w->scene().monochrome_sprites()) {
    const auto* svg = std::get_if<gui::SvgKey>(&s.source);
    if (!svg || svg->path.str() != "icons/issue-backlog.svg") continue;
    // Filters by the row's width only. A glyph at the wrong height must reach the check below and
    // fail it, not be skipped; i-5 is the one backlog issue here, so no other row draws this icon.
    if (s.bounds.left() < row->left().value * scale || s.bounds.right() > row->right().value * scale) continue;
    found = true;
    EXPECT_NEAR(s.bounds.top() + s.bounds.size.height / 2, mid, 1.5f * scale);  // centred on the row, not at its top
  }
  // Without this, a loop that met no such glyph would pass.
  EXPECT_TRUE(found);
}

TEST_F(IssueProperties, DueMenuPresetsAndClear) {
  open("i-7", "");
  click("issue-due");
  ASSERT_TRUE(page().open_menu.has_value());
  EXPECT_FALSE(shown("menu-row-Clear"));  // no due date
  click("menu-row-Tomorrow");
  // The expected date comes from the page's own date function, so it follows the day and the time
  // zone in which the test runs.
  EXPECT_EQ(bodies("PATCH /api/issues/i-7").at(0).find("dueDate")->as_string(), issues::due_date_in(1));

  wait(600);  // a click where a menu opened, right after it closed, is the one that closed it
  // A second issue keeps the two parts apart: the log is not cleared, and at(0) below must find
  // the clearing and not the preset.
  open("i-6", R"("dueDate": "2026-01-02")");
  click("issue-due");
  click("menu-row-Clear");
  EXPECT_EQ(json::to_text(bodies("PATCH /api/issues/i-6").at(0)), R"({"dueDate":null})");
}

// The label set may name a group that is not in it (deleted meanwhile): its labels stay choosable.
TEST_F(IssueProperties, ALabelOfAMissingGroupIsStillListedAndAssigned) {
  // Set before opening, so the page's labels come from this answer. Api belongs to the group that
  // is listed, Orphan to g-gone, which is not.
  route(R"({"method": "GET", "path": "/api/issue-labels", "body": [
           {"id": "g-1", "workspaceId": "w-demo", "name": "Area", "color": "#26b5ce", "isGroup": true, "groupId": null},
           {"id": "l-a", "workspaceId": "w-demo", "name": "Api", "color": "#26b5ce", "isGroup": false, "groupId": "g-1"},
           {"id": "l-orphan", "workspaceId": "w-demo", "name": "Orphan", "color": "#f2c94c", "isGroup": false, "groupId": "g-gone"}]})");
  open("i-7", R"("labelIds": [])");
  click("issue-labels");
  ASSERT_TRUE(shown("menu-row-Api"));
  ASSERT_TRUE(shown("menu-row-Orphan"));
  click("menu-row-Orphan");
  // The choice is sent after a few more turns, so this waits for it, with a limit of twenty.
  for (int i = 0; i < 20 && bodies("PATCH /api/issues/i-7").empty(); ++i) settle();
  EXPECT_EQ(json::to_text(bodies("PATCH /api/issues/i-7").at(0)), R"({"labelIds":["l-orphan"]})");
}

TEST_F(IssueProperties, NewLabelIsCreatedThenAssignedAndThePageReloads) {
  open("i-7", R"("labelIds": ["l-a"])");
  route(R"({"method": "POST", "path": "/api/issue-labels", "body": {"id": "l-new", "workspaceId": "w-demo", "name": "Docs",
           "color": "#26b5ce", "isGroup": false, "groupId": null}})");
  click("issue-labels");
  click("menu-row-New label\u2026");
  ASSERT_TRUE(shown("prompt-input"));
  // While the dialog is open an agent puts another label on: it stays.
  hub_now("i-7", R"("labelIds": ["l-a", "l-agent"])");
  // hub_now() dropped the routes, so the answer for creating a label is added a second time.
  route(R"({"method": "POST", "path": "/api/issue-labels", "body": {"id": "l-new", "workspaceId": "w-demo", "name": "Docs",
           "color": "#26b5ce", "isGroup": false, "groupId": null}})");
  w->simulate_input("   ");
  w->simulate_keystrokes("enter");
  settle();
  // The name is checked before anything is sent, and the prompt stays open with the message.
  EXPECT_NE(text("prompt-error").find("Namethelabel."), std::string::npos);
  EXPECT_TRUE(bodies("POST /api/issue-labels").empty());
  // The blanks from the first try are still in the input. The name goes out trimmed, as "Docs".
  w->simulate_input(" Docs ");
  w->simulate_keystrokes("enter");
  for (int i = 0; i < 20 && bodies("PATCH /api/issues/i-7").empty(); ++i) settle();
  auto created = bodies("POST /api/issue-labels");
  ASSERT_EQ(created.size(), 1u);
  // Demo labels known: two, so the third colour.
  EXPECT_EQ(json::to_text(created[0]), R"({"workspaceId":"w-demo","name":"Docs","color":"#f2c94c"})");
  // The patch replaces the whole label list, so it has to start from the hub's present one. Made
  // from what the page had loaded, it would be l-a and l-new, and the agent's label would be gone.
  EXPECT_EQ(json::to_text(bodies("PATCH /api/issues/i-7").at(0)), R"({"labelIds":["l-a","l-agent","l-new"]})");
  settle();
  // One load came from opening the issue, and at least one more follows the creation.
  EXPECT_GE(bodies("GET /api/issues/i-7").size(), 2u);
}

// A refused label says why in plain words; a label made whose answer cannot be read says so, so
// that the user does not make it a second time.
TEST_F(IssueProperties, ANewLabelThatFailsSaysWhatHappened) {
  struct Case {
    const char* answer;
    const char* says;
  };
  // The second answer succeeds but has no isGroup or groupId, so the label exists on the hub while
  // the page cannot read its id and has nothing to assign.
  const Case cases[] = {
      {R"("status": 500, "body": {"error": "down"})", "Couldnotcreatethelabel:theserverdidnotanswer."},
      {R"("body": {"id": "l-new", "workspaceId": "w-demo", "name": "Docs", "color": "#26b5ce"})",
       "Thelabelwascreated,buttheserver'sanswercouldnotberead,soitisnotonthisissueyet."},
  };
  open("i-7", R"("labelIds": ["l-a"])");
  click("issue-labels");
  click("menu-row-New label\u2026");
  ASSERT_TRUE(shown("prompt-input"));
  w->simulate_input("Docs");
  // The dialog stays open with the name: each press of Enter tries again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    // The later of two equal routes wins, so the failure from the first round needs no deleting.
    route(std::string(R"({"method": "POST", "path": "/api/issue-labels", )") + c.answer + "}");
    w->simulate_keystrokes("enter");
    // Waits for this round's own message, because the one from the round before may still be on
    // show.
    for (int i = 0; i < 20 && text("prompt-error") != c.says; ++i) settle();
    EXPECT_EQ(text("prompt-error"), c.says);
    EXPECT_TRUE(bodies("PATCH /api/issues/i-7").empty());
  }
  // One request per press of Enter: the failure did not set off a retry of its own.
  EXPECT_EQ(bodies("POST /api/issue-labels").size(), 2u);
}

TEST_F(IssueProperties, LinksAreNamedOpenedRemovedAndAdded) {
  api::DocumentEntry doc;
  doc.id = "d-plan";
  doc.workspace_id = "w-demo";
  doc.title = "Plan";
  api::SpaceSummary space;
  space.id = "s-web";
  space.name = "web";
  // The row ids count from zero in this order: document, file address, branch, pull request,
  // conversation.
  open("i-7", R"("links": [{"kind": "document", "id": "d-plan"}, {"kind": "url", "url": "file:///etc/passwd"},
       {"kind": "branch", "spaceId": "s-web", "name": "fix/login"}, {"kind": "pr", "spaceId": "s-web", "number": 12,
       "url": "https://github.com/o/r/pull/12"}, {"kind": "conversation", "id": "c-9"}])",
       {}, {doc}, {space});
  EXPECT_EQ(text("issue-link-0"), "Plan");
  EXPECT_EQ(text("issue-link-3"), "Pullrequest#12");
  EXPECT_TRUE(shown("issue-links-open-together"));
  click("issue-link-open-0");
  click("issue-link-open-4");
  click("issue-link-open-1");  // not a web address: not handed to the browser
  click("issue-link-open-3");
  // The document and the conversation are requests to the application, while the pull request goes
  // to the browser. The file address appears in none of the three records.
  ASSERT_EQ(seen<app::page_request::Open>().size(), 1u);
  EXPECT_EQ(seen<app::page_request::Open>()[0].location, state::PageLocation(state::page::Document{"d-plan"}));
  ASSERT_EQ(seen<app::page_request::OpenConversation>().size(), 1u);
  EXPECT_EQ(t.platform().opened_urls, (std::vector<std::string>{"https://github.com/o/r/pull/12"}));

  click("issue-link-remove-1");
  auto sent = bodies("PATCH /api/issues/i-7");
  ASSERT_EQ(sent.size(), 1u);
  // The patch carries the complete list that is left, not the link that was taken out.
  EXPECT_EQ(sent[0].find("links")->as_array().size(), 4u);

  // The add-link menu appends to the links as the page holds them now (the hub's answer: five).
  click("issue-link-add");
  ASSERT_TRUE(page().open_menu.has_value());
  click("menu-row-Document");
  ASSERT_TRUE(shown("menu-row-Plan"));
  w->simulate_keystrokes("down enter");  // the open submenu takes the keys
  settle();
  sent = bodies("PATCH /api/issues/i-7");
  ASSERT_EQ(sent.size(), 2u);
  const auto& links = sent[1].find("links")->as_array();
  // The patch answer brought the removed link back, so the sixth link is the new one. The document
  // was linked already and is still offered, so the same link can be there twice.
  ASSERT_EQ(links.size(), 6u);
  EXPECT_EQ(json::to_text(links[5]), R"({"kind":"document","id":"d-plan"})");
}

// The application hands every space of the sidebar's walk, a worktree both at its level and
// inside its parent: the "Space" submenu names each space once, in tree order.
TEST_F(IssueProperties, TheSpaceSubmenuNamesEachSpaceOnce) {
  api::SpaceSummary web, worktree, api_space;
  web.id = "s-web";
  web.name = "web";
  web.kind = api::SpaceKind::Folder;
  worktree.id = "s-fix";
  worktree.name = "fixlogin";
  worktree.kind = api::SpaceKind::Worktree;
  // The braces copy the worktree, so it must be complete by now.
  web.children = {worktree};
  api_space.id = "s-api";
  api_space.name = "api";
  api::SpaceListing listing;
  listing.ungrouped = {web, api_space};
  std::vector<api::SpaceSummary> handed;
  sidebar::for_each_space_in(listing, [&](const api::SpaceSummary& s) { handed.push_back(s); });
  // The walk hands over web, the worktree and api, and web still carries the worktree among its
  // children. Listing the children of each handed space without a check would name it twice.
  ASSERT_EQ(handed.size(), 3u);
  open("i-7", "", {}, {}, handed);
  click("issue-link-add");
  click("menu-row-Space");
  const std::string shown_text = no_spaces(scene_text(*w));
  const auto first = shown_text.find("fixlogin");
  ASSERT_NE(first, std::string::npos) << shown_text;
  // Searches on from just behind the first hit, so a second row with the same name would be found.
  EXPECT_EQ(shown_text.find("fixlogin", first + 1), std::string::npos) << shown_text;
  EXPECT_LT(shown_text.find("web"), first);
  EXPECT_LT(first, shown_text.find("api"));
  w->simulate_keystrokes("down enter");  // from the first row to the second
  settle();
  auto sent = bodies("PATCH /api/issues/i-7");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(json::to_text(sent[0]), R"({"links":[{"kind":"space","id":"s-fix"}]})");
}

TEST_F(IssueProperties, LinkAUrlRefusesABlankOrPartAddressAndKeepsLinksAddedMeanwhile) {
  open("i-7", R"("links": [{"kind": "document", "id": "d-x"}])");
  click("issue-link-add");
  click("menu-row-URL\u2026");
  ASSERT_TRUE(shown("prompt-input"));
  // Another link arrives on the hub while the prompt is open. The page still holds just the
  // document.
  hub_now("i-7", R"("links": [{"kind": "document", "id": "d-x"}, {"kind": "branch", "spaceId": "s", "name": "agent"}])");
  w->simulate_input("  ");
  w->simulate_keystrokes("enter");
  settle();
  // A blank address sends nothing and leaves the prompt open for another try.
  EXPECT_TRUE(bodies("PATCH /api/issues/i-7").empty());
  EXPECT_TRUE(shown("prompt-input"));
  // An address without its scheme could never be opened from the link row.
  for (const char* half : {"example.com/spec", "www.example.com", "ftp://example.com"}) {
    // A refused text stays in the input, so it is selected for the next one to replace it.
    w->simulate_keystrokes("ctrl-a");
    w->simulate_input(half);
    w->simulate_keystrokes("enter");
    settle();
    EXPECT_TRUE(bodies("PATCH /api/issues/i-7").empty()) << half;
    EXPECT_EQ(text("prompt-error"), "Writethewholeaddress,likehttps://example.com.") << half;
  }
  w->simulate_keystrokes("ctrl-a");
  w->simulate_input(" https://example.com/spec ");
  w->simulate_keystrokes("enter");
  for (int i = 0; i < 20 && bodies("PATCH /api/issues/i-7").empty(); ++i) settle();
  auto sent = bodies("PATCH /api/issues/i-7");
  ASSERT_EQ(sent.size(), 1u);
  // The document and the branch come from the hub's present list and the new link goes last,
  // trimmed. From the page's older copy the branch would have been lost.
  EXPECT_EQ(json::to_text(sent[0]), R"({"links":[{"kind":"document","id":"d-x"},{"kind":"branch","spaceId":"s","name":"agent"},)"
                                    R"({"kind":"url","url":"https://example.com/spec"}]})");
}

TEST_F(IssueProperties, OpenTogetherOpensEachLinkedRequestOnce) {
  // Here extra brings its own leading comma, unlike the extra given to open().
  auto pr = [](int n, const std::string& extra) {
    return R"({"spaceId": "s-web", "number": )" + std::to_string(n) + R"(, "title": "Fix", "url": "https://github.com/o/r/pull/)" +
           std::to_string(n) + R"(", "status": "open", "headBranch": "fix", "baseBranch": "main", "forge": "github")" + extra + "}";
  };
  route(R"({"method": "GET", "path": "/api/pull-requests/set", "query": {"issue": "i-7"}, "body": {"repositories": [)"
        R"({"repositoryId": "r1", "label": "web", "pullRequests": [)" + pr(12, "") + ", " + pr(13, R"(, "error": "gone")") + "]}, " +
        R"({"repositoryId": "r2", "label": "web again", "pullRequests": [)" + pr(12, "") + "]}]}}");
  open("i-7", R"("links": [{"kind": "branch", "spaceId": "s-web", "name": "a"}, {"kind": "pr", "spaceId": "s-web", "number": 12, "url": "u"}])");
  click("issue-links-open-together");
  // Request 12 is listed under both repositories and opens once; 13 carries an error and is left
  // out.
  EXPECT_EQ(opened_, (std::vector<state::SavedPage>{state::saved::PullRequest{"s-web", 12}}));
}

// When the linked requests cannot be listed, Open together says so rather than doing nothing.
TEST_F(IssueProperties, OpenTogetherSaysWhenTheRequestsCannotBeListed) {
  struct Case {
    std::string route;
    const char* notice;
  };
  const Case cases[] = {
      {R"({"method": "GET", "path": "/api/pull-requests/set", "body": {"repositories": [{"repositoryId": "r1", "label": "web",
          "pullRequests": [{"spaceId": "s-web", "number": 12, "title": "Fix", "url": "u", "status": "reopened",
          "headBranch": "fix", "baseBranch": "main"}]}]}})",
       "Could not open the linked requests: the server's answer could not be read."},
      {R"({"method": "GET", "path": "/api/pull-requests/set", "status": 500, "body": {"error": "x"}})",
       "Could not open the linked requests: the server did not answer."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    // Clears the last round's routes, so that its answer cannot serve this one. open() then adds
    // the issue's own routes again.
    control("DELETE", "/__fixture/routes", std::nullopt);
    route(c.route);
    open("i-7", R"("links": [{"kind": "branch", "spaceId": "s-web", "name": "a"}, {"kind": "pr", "spaceId": "s-web", "number": 12, "url": "u"}])");
    click("issue-links-open-together");
    EXPECT_TRUE(opened_.empty());
    // Each round opens a new window with its own notices, so exactly one is expected.
    EXPECT_EQ(notices(), (std::vector<std::string>{c.notice}));
  }
}

TEST_F(IssueProperties, SubIssuesListChildrenWithTheirCountAndAskForNewOnes) {
  // Done and Canceled both count as finished, so the count reads 2 of 3. The grandchild i-4 is in
  // neither number.
  open("i-7", "", {entry("i-1", "i-7", api::IssueStatus::Done), entry("i-2", "i-7", api::IssueStatus::Canceled),
                   entry("i-3", "i-7", api::IssueStatus::Todo), entry("i-4", "i-3", api::IssueStatus::Todo)});
  EXPECT_EQ(text("sub-issue-count"), "2/3");
  EXPECT_TRUE(shown("sub-issue-i-3"));
  EXPECT_FALSE(shown("sub-issue-i-4"));  // a grandchild
  click("sub-issue-i-3");
  ASSERT_EQ(seen<app::page_request::Open>().size(), 1u);
  EXPECT_EQ(seen<app::page_request::Open>()[0].location, state::PageLocation(state::page::Issue{"i-3"}));
  click("sub-issue-add");
  auto asked = seen<app::page_request::CreateIssue>();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].workspace, std::optional<std::string>("w-demo"));
  EXPECT_EQ(asked[0].parent, std::optional<std::string>("i-7"));
  // The request names the workspace and the parent but leaves the status open.
  EXPECT_FALSE(asked[0].status.has_value());

  page_.update(t.app(), [](::IssuePage& p, gui::Context<::IssuePage>& c) { p.set_workspace_data({}, {}, {}, c); });
  settle();
  EXPECT_TRUE(shown("sub-issue-add"));
  // Without sub-issues there is no "0/0": the count goes and the add button stays.
  EXPECT_FALSE(shown("sub-issue-count"));
}

// A click on a row or on the add-link button while the menu it opened is open closes that menu,
// wherever on the row the pointer is; the next click opens it again.
TEST_F(IssueProperties, AClickOnTheTriggerOfTheOpenMenuClosesIt) {
  open("i-7", "");
  for (const char* trigger : {"issue-status", "issue-priority", "issue-labels", "issue-due", "issue-parent", "issue-link-add"}) {
    click(trigger);
    ASSERT_TRUE(page().open_menu.has_value()) << trigger;
    // The same press both falls outside the open menu, which closes it, and hits the trigger,
    // which would open it. The page has to take the two as one.
    click(trigger);
    EXPECT_FALSE(page().open_menu.has_value()) << trigger << ": opened again by the click that closed it";
    // A click at the same place soon after the menu closed still counts as the closing one, so the
    // test lets that time pass before it clicks to open.
    wait(600);
    click(trigger);
    EXPECT_TRUE(page().open_menu.has_value()) << trigger;
    w->simulate_keystrokes("escape");
    settle();
    // The menu was just closed again, so the pause is needed before the next trigger as well.
    wait(600);
  }
}

// The add button's tooltip gives way to the menu it opens.
TEST_F(IssueProperties, TheAddLinkTooltipGivesWayToItsMenu) {
  open("i-7", "");
  w->simulate_hover("issue-link-add");
  wait(1000);
  // Makes sure the tooltip was there, as its absence later would otherwise prove nothing.
  ASSERT_NE(no_spaces(scene_text(*w)).find("Addlink"), std::string::npos);
  click("issue-link-add");
  ASSERT_TRUE(page().open_menu.has_value());
  // Draws again so that the scene holds the menu's frame and not an earlier one.
  w->draw();
  EXPECT_EQ(no_spaces(scene_text(*w)).find("Addlink"), std::string::npos) << "the tooltip stays over the menu";
}

// "Move to In progress" stands in the header while an issue that has not started has an agent's
// conversation linked; it moves the issue on at once.
TEST_F(IssueProperties, MoveToInProgressIsOfferedForAConversationNotYetStarted) {
  const std::string conversation = R"("links": [{"kind": "conversation", "id": "c-9"}])";
  // Both conditions are tested apart: a conversation on an issue already in review, and an issue
  // not started that has no conversation.
  const std::pair<std::string, bool> cases[] = {
      {R"("status": "backlog", )" + conversation, true}, {R"("status": "todo", )" + conversation, true},
      {R"("status": "in_review", )" + conversation, false}, {R"("status": "backlog")", false}};
  for (const auto& [extra, offered] : cases) {
    open("i-7", extra);
    EXPECT_EQ(shown("issue-move-in-progress"), offered) << extra;
  }
  open("i-7", R"("status": "todo", )" + conversation);
  hub_now("i-7", R"("status": "in_progress", )" + conversation);  // how the hub answers the move
  control("DELETE", "/__fixture/requests", std::nullopt);
  // Drops what the openings above asked for, so front() is the announcement of this move.
  requests_.clear();
  click("issue-move-in-progress");
  ASSERT_FALSE(seen<app::page_request::IssueChanged>().empty());
  EXPECT_EQ(seen<app::page_request::IssueChanged>().front().issue.status, api::IssueStatus::InProgress);  // at once
  EXPECT_EQ(text("issue-status"), "Inprogress");
  EXPECT_FALSE(shown("issue-move-in-progress"));
  auto sent = bodies("PATCH /api/issues/i-7");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(json::to_text(sent[0]), R"({"status":"in_progress"})");
}

TEST_F(IssueProperties, ACustomDueDateIsCheckedThenSentAndThePageReloads) {
  open("i-7", R"("dueDate": "2026-01-02")");
  click("issue-due");
  click("menu-row-Custom\u2026");
  ASSERT_TRUE(shown("prompt-input"));
  EXPECT_NE(text("prompt-input").find("2026-01-02"), std::string::npos);  // the current date to edit
  // The prompt starts with the current date, which has to be selected for the typed one to replace
  // it.
  w->simulate_keystrokes("ctrl-a");
  // Written in the right form, but February has no 30th day: the check looks at the calendar as
  // well as the shape.
  w->simulate_input("2026-02-30");
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_NE(text("prompt-error").find("WritethedateasYYYY-MM-DD"), std::string::npos);
  EXPECT_TRUE(bodies("PATCH /api/issues/i-7").empty());
  // Counted just before the valid date goes out, so the growth below can only come from the reload
  // after it.
  const auto loads = bodies("GET /api/issues/i-7").size();
  w->simulate_keystrokes("ctrl-a");
  w->simulate_input(" 2026-03-01 ");
  w->simulate_keystrokes("enter");
  for (int i = 0; i < 20 && bodies("PATCH /api/issues/i-7").empty(); ++i) settle();
  settle();
  auto sent = bodies("PATCH /api/issues/i-7");
  ASSERT_EQ(sent.size(), 1u);
  // The blanks around the date are trimmed before it is checked and sent.
  EXPECT_EQ(json::to_text(sent[0]), R"({"dueDate":"2026-03-01"})");
  EXPECT_GT(bodies("GET /api/issues/i-7").size(), loads);
  EXPECT_FALSE(shown("prompt-input"));
}

}  // namespace
