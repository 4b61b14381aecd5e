// The dashboard page on the fixture hub: its record and freshness, one refresh at a time, the
// conversation button, a missing dashboard, and the page opened in the browser from a file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "../support/hub_page.h"
#include "../support/scene_text.h"
#include "../support/test_files.h"
#include "gui/test_platform.h"
#include "gui/window.h"
#include "json/json.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "state/changes.h"
#include "views/dashboard/page.h"

namespace {

using views::pages::dashboard::DashboardPage;

// Runs one DashboardPage in a test window against the demo connection. open() builds the page with
// a listener that records the conversation ids it asks for, control() sets canned answers on the
// hub, and count() reads the hub's request log back. The tests judge the page by what it sent and
// drew, and call settle() before checking what an action led to.
class DashboardView : public test_support::HubPageTest {
 protected:
  void SetUp() override {
    HubPageTest::SetUp();
    // The page and the test's own control() and count() calls share this connection, so the log
    // read by count() is that of the hub the page talks to.
    connection_ = test_support::demo_connection();
  }
  void TearDown() override {
    // The window goes first, then the page handle, and settle() runs what their release sets off
    // before the base fixture takes its own parts down.
    w.reset();
    page_ = {};
    settle();
    HubPageTest::TearDown();
  }
  void open(const std::string& id) {
    // emplace() replaces the window of an earlier call, so a test may open several pages in turn;
    // page_ and listener_ then refer to the latest one, while opened_ keeps its entries.
    w.emplace(t.open_window([&](gui::Window&, gui::App& cx) {
      page_ = DashboardPage::make(cx, api::ApiClient(connection_), id);
      listener_ = cx.new_entity<Listener>([&](gui::Context<Listener>& c) {
        // The subscription is stored in the Listener entity, and listener_ holds that entity for
        // as long as the test needs the events.
        return Listener{c.subscribe(page_, [this](Listener&, gui::Entity<DashboardPage>&, const DashboardPage::OpenConversation& e,
                                                  gui::Context<Listener>&) { opened_.push_back(e.conversation_id); })};
      });
      return gui::AnyView(kit::Root::make(cx, gui::AnyView(page_)));
    }));
    // The first load is answered before open() returns, so callers can check page().dashboard
    // straight away.
    settle();
  }
  // read() hands out a const page. The tests use this reference for looking only; changes go
  // through page_.update(), which supplies the Context they need.
  DashboardPage& page() { return const_cast<DashboardPage&>(page_.read(t.app())); }
  // Counts the logged requests whose method and target, joined by one space, equal the given line.
  // The match is exact: "GET /api/dashboards/db-velocity" does not count a request for its
  // /refresh or /page path.
  std::size_t count(const std::string& line) {
    auto answer = connection_->request("GET", "/__fixture/requests", std::nullopt, std::nullopt);
    // ASSERT_ macros need a function returning void, so a failed read is recorded with ADD_FAILURE
    // and the count falls back to 0.
    if (!answer) ADD_FAILURE() << answer.error().message;
    if (!answer) return 0;
    auto log = json::parse(answer->body);
    if (!log) ADD_FAILURE() << log.error().message << ": " << answer->body.substr(0, 200);
    if (!log) return 0;
    std::size_t n = 0;
    for (const json::Value& e : log->as_array()) {
      const json::Value* method = e.find("method");
      const json::Value* target = e.find("target");
      // Log entries that lack either string are skipped rather than treated as an error.
      if (method && target && method->is_string() && target->is_string())
        n += (method->as_string() + " " + target->as_string()) == line ? 1 : 0;
    }
    return n;
  }
  void control(const std::string& method, const std::string& path, std::optional<std::string> body) {
    // A content type is sent only with a body, so the DELETE that clears the routes goes out bare.
    auto answer = connection_->request(method, path, body ? std::optional<std::string>("application/json") : std::nullopt, body);
    // A failed ASSERT leaves control() only: the calling test is marked as failed but runs on.
    ASSERT_TRUE(answer && answer->status == 200) << path;
  }
  // Spaces are dropped, so an expected phrase must be written without them or go through
  // no_spaces() as well.
  std::string text(const char* id) { return no_spaces(scene_text(*w, id)); }

  // Exists to own the subscription. It has a render() like a view but is not placed in the window,
  // so it draws nothing.
  struct Listener {
    gui::Subscription sub;
    gui::AnyElement render(gui::Window&, gui::Context<Listener>&) { return gui::div(); }
  };

  std::shared_ptr<corvex::remote::Connection> connection_;
  gui::Entity<DashboardPage> page_;
  gui::Entity<Listener> listener_;
  std::vector<std::string> opened_;
};

TEST_F(DashboardView, RefreshesOnceAtATimeAndReloadsAfter) {
  open("db-velocity");
  ASSERT_TRUE(page().dashboard);
  EXPECT_NE(text("dashboard-status").find("Updated"), std::string::npos);
  EXPECT_NE(no_spaces(scene_text(*w)).find("Teamvelocity"), std::string::npos);
  // Taken once the page has loaded, so the last check proves a further load and not the first one.
  const std::size_t loads = count("GET /api/dashboards/db-velocity");
  // Milliseconds since the epoch, used as refreshRequestedAt below so that the answer describes a
  // refresh asked for just now.
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  control("POST", "/__fixture/routes",
          R"({"method": "POST", "path": "/api/dashboards/db-velocity/refresh", "body": {"id": "db-velocity", "workspaceId": "w-demo",
              "title": "Team velocity", "conversationId": "c-rate", "refreshRequestedAt": )" + std::to_string(now) +
              R"(, "createdAt": 1, "updatedAt": 2}})");
  w->simulate_click("dashboard-refresh");
  // There is no settle() between the clicks; a page that did not hold the second one would bring
  // the count to 2.
  w->simulate_click("dashboard-refresh");
  settle();
  EXPECT_EQ(count("POST /api/dashboards/db-velocity/refresh"), 1u);
  // The answer asked for a refresh a moment ago: the button waits for the conversation.
  EXPECT_EQ(text("dashboard-status"), no_spaces("Refreshing in its conversation"));
  t.advance_clock(std::chrono::milliseconds(300));  // the dashboards topic moved: the loop reloads at once
  settle();
  EXPECT_GT(count("GET /api/dashboards/db-velocity"), loads);
}

// A second refresh while one is on its way sends nothing: the button waits for the answer.
TEST_F(DashboardView, ARefreshOnItsWayHoldsTheButton) {
  open("db-velocity");
  ASSERT_TRUE(page().dashboard);
  // refreshRequestedAt is null here, so once the answer is in, nothing but the request itself
  // could have held the button. That keeps this rule apart from the fifteen-minute one.
  control("POST", "/__fixture/routes",
          R"({"method": "POST", "path": "/api/dashboards/db-velocity/refresh", "body": {"id": "db-velocity", "workspaceId": "w-demo",
              "title": "Team velocity", "conversationId": "c-rate", "refreshRequestedAt": null, "createdAt": 1, "updatedAt": 2}})");
  // Both presses land before the hub can answer the first.
  page_.update(t.app(), [&](DashboardPage& p, gui::Context<DashboardPage>& c) {
    // Both calls run inside one update, so the answer to the first has no turn in which to clear
    // refreshing.
    p.refresh(w->window(), c);
    EXPECT_TRUE(p.refreshing);
    p.refresh(w->window(), c);
  });
  settle();
  EXPECT_EQ(count("POST /api/dashboards/db-velocity/refresh"), 1u);
  EXPECT_FALSE(page().refreshing) << "the answer frees the button";
  // A third press after the answer must get through, which makes two requests in all.
  w->simulate_click("dashboard-refresh");
  settle();
  EXPECT_EQ(count("POST /api/dashboards/db-velocity/refresh"), 2u);
}

// A refresh asked for in the conversation holds the Refresh button for fifteen minutes, then the
// freshness text and the button come back.
TEST_F(DashboardView, ARefreshAskedForHoldsTheButtonForFifteenMinutes) {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // One minute on either side of the limit: 14 minutes is 840,000 ms and still holds the button,
  // 16 minutes is 960,000 ms and no longer does.
  for (auto [minutes_ago, held] : {std::pair{14, true}, std::pair{16, false}}) {
    // Clears the canned record of the turn before, so that the 16-minute turn cannot be answered
    // with the 14-minute one.
    control("DELETE", "/__fixture/routes", std::nullopt);
    // updatedAt lies 60,000 ms back, which is where "Updated 1m ago" comes from once the hold is
    // over.
    control("POST", "/__fixture/routes",
            R"({"method": "GET", "path": "/api/dashboards/db-velocity", "body": {"id": "db-velocity", "workspaceId": "w-demo",
                "title": "Team velocity", "conversationId": "c-rate", "refreshRequestedAt": )" +
                std::to_string(now - minutes_ago * 60'000) + R"(, "createdAt": 1, "updatedAt": )" + std::to_string(now - 60'000) + "}}");
    open("db-velocity");
    ASSERT_TRUE(page().dashboard) << minutes_ago;
    EXPECT_EQ(text("dashboard-status"), no_spaces(held ? "Refreshing in its conversation…" : "Updated 1m ago")) << minutes_ago;
    // The log runs on across both turns, so the click is judged by the difference: none more at 14
    // minutes, one more at 16.
    const std::size_t posts = count("POST /api/dashboards/db-velocity/refresh");
    w->simulate_click("dashboard-refresh");
    settle();
    EXPECT_EQ(count("POST /api/dashboards/db-velocity/refresh"), posts + (held ? 0 : 1)) << minutes_ago;
  }
}

TEST_F(DashboardView, ConversationButtonFollowsLiveness) {
  open("db-velocity");
  // A dimmed button does not offer a click: no pointing hand over it.
  auto cursor_over = [&](const char* id) {
    const auto b = w->bounds_of(id);
    EXPECT_TRUE(b) << id;
    // An empty result also differs from PointingHand, so the first cursor check would pass without
    // a button; the EXPECT_TRUE before this line is what reports a missing one.
    if (!b) return std::optional<gui::CursorStyle>();
    // Four pixels in from the top left corner is inside the button, whatever its label's width.
    w->simulate_mouse_move({b->origin.x + gui::px(4), b->origin.y + gui::px(4)}, std::nullopt);
    settle();
    return t.platform().cursor;
  };
  EXPECT_NE(cursor_over("dashboard-conversation"), gui::CursorStyle::PointingHand);
  w->simulate_click("dashboard-conversation");
  settle();
  EXPECT_TRUE(opened_.empty());  // archived while the root has not said it is live
  // The test plays the root's part here: the page does not find out by itself that the
  // conversation is live.
  page_.update(t.app(), [](DashboardPage& p, gui::Context<DashboardPage>& c) { p.set_conversation_live(true, c); });
  settle();
  EXPECT_EQ(cursor_over("dashboard-conversation"), gui::CursorStyle::PointingHand);
  w->simulate_click("dashboard-conversation");
  settle();
  // Exactly one entry: the click made while the button was dimmed was dropped, not kept for later.
  EXPECT_EQ(opened_, (std::vector<std::string>{"c-rate"}));
}

TEST_F(DashboardView, MissingDashboardAndFailedReloads) {
  open("db-gone");
  EXPECT_NE(no_spaces(scene_text(*w)).find("Dashboardnotfound"), std::string::npos);
  open("db-velocity");
  ASSERT_TRUE(page().dashboard);
  // Set after a good load, so only the reload meets the 500.
  control("POST", "/__fixture/routes", R"({"method": "GET", "path": "/api/dashboards/db-velocity", "status": 500, "body": {"error": "boom"}})");
  // The bump marks the dashboards as changed, and the clock step lets the page's waiting loop take
  // it up.
  changes::bump(changes::ChangeTopic::Dashboards);
  t.advance_clock(std::chrono::milliseconds(300));
  settle();
  EXPECT_TRUE(page().dashboard);  // the last record stays
  // A server error is not an absence: the page must not turn to the "not found" text shown for
  // db-gone.
  EXPECT_FALSE(page().not_found);
}

// A first load that fails says so instead of leaving the page empty, and an answer that reads again
// shows the dashboard.
TEST_F(DashboardView, AFailedFirstLoadSaysSo) {
  // Two ways to fail: an error status, and a body that is valid JSON but an array where a
  // dashboard record is expected.
  for (const char* failing : {R"("status": 500, "body": {"error": "boom"})", R"("body": [1])"}) {
    SCOPED_TRACE(failing);
    // "times": 1 uses the bad answer up on the first load, so the reload below gets the fixture's
    // own record again.
    control("POST", "/__fixture/routes", std::string(R"({"method": "GET", "path": "/api/dashboards/db-velocity", "times": 1, )") + failing + "}");
    open("db-velocity");
    const std::string shown = no_spaces(scene_text(*w));
    EXPECT_NE(shown.find("Thedashboardcouldnotbeloaded"), std::string::npos) << shown;
    // The JSON reader's position text must not reach the user.
    EXPECT_EQ(shown.find("line1column"), std::string::npos) << shown;
    changes::bump(changes::ChangeTopic::Dashboards);
    t.advance_clock(std::chrono::milliseconds(300));
    settle();
    EXPECT_TRUE(page().dashboard);
    EXPECT_EQ(no_spaces(scene_text(*w)).find("couldnotbeloaded"), std::string::npos);
  }
}

TEST_F(DashboardView, OpensTheSandboxedFileInTheBrowser) {
  open("db-velocity");
  w->simulate_click("dashboard-open");
  settle();
  ASSERT_EQ(t.platform().opened_urls.size(), 1u);
  const std::string path = t.platform().opened_urls[0];
  // The file sits one folder below the test's directory, as dir/folder/file, hence two steps up.
  EXPECT_EQ(std::filesystem::path(path).parent_path().parent_path(), dir.path());
  const std::string html = read_text(path);
  EXPECT_NE(html.find("<iframe sandbox=\"allow-scripts\""), std::string::npos);
  // The page's own markup is escaped because it is carried in the frame's srcdoc attribute.
  EXPECT_NE(html.find("&lt;h1&gt;Team velocity&lt;/h1&gt;"), std::string::npos);
  // A page without its own policy is refused with a notice, and nothing is opened.
  control("POST", "/__fixture/routes", R"({"method": "GET", "path": "/api/dashboards/db-velocity/page", "text": "<p>bare</p>"})");
  w->simulate_click("dashboard-open");
  settle();
  // Still the one entry from the first click.
  EXPECT_EQ(t.platform().opened_urls.size(), 1u);
  auto toasts = kit::root_of(w->window())->read(t.app()).notifications();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(std::string(toasts[0].view()), "Could not open the page: This page came without its safety policy, so corvex did not open it.");
}

}  // namespace
