// The studio conversation page as the root keeps it: each sync with the sidebar hands it its
// conversation's summary and the workspace's dashboards.
#include <algorithm>
#include <thread>

#include "../app/root_fixture.h"
#include "kit/root.h"
#include "views/chat/studio_conversation.h"

namespace {

// Every test here sets the Studio mode before open(), so the root is built in that mode.
class StudioRoot : public RootTest {
 protected:
  // The mode is not part of the fixture but set globally, so it is put back to Dev here; otherwise
  // it could carry over into tests that run later in the same process.
  void TearDown() override {
    state::app_mode::set_current(api::AppMode::Dev);
    RootTest::TearDown();
  }
};

TEST_F(StudioRoot, ThePageTakesTheWorkspacesDashboardsFromTheSidebar) {
  state::app_mode::set_current(api::AppMode::Studio);
  route(R"({"method": "GET", "path": "/api/dashboards", "body": [{"id": "db-velocity", "workspaceId": "w-demo",
            "title": "Team velocity", "icon": "x", "conversationId": "c-rate", "sourcePath": "dashboards/velocity.html",
            "refreshRequestedAt": null, "createdAt": 1765900000000, "updatedAt": 1766110000000}]})");
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(state::page::Conversation{"c-rate"});
  // Looks the page up anew on each call and gives null while the root shows another kind of page.
  // The pointer leads into the view's own state, so it is fetched again after each sync and not
  // kept.
  auto page = [&]() -> const views::StudioConversationPage* {
    const auto* studio = root().page.as<app::main_page::StudioConversation>();
    return studio ? &studio->view.read(t_.app()) : nullptr;
  };
  bool synced = false;
  // At most 300 rounds of 10 ms, about three seconds. The dashboards load in the background and
  // reach the page only with a sync, so each round sets one off before it looks.
  for (int i = 0; i < 300 && !synced; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    notify_sidebar();
    synced = page() && !page()->dashboards.empty();
  }
  // The loop may also end by running out of rounds, so the page is checked before it is
  // dereferenced.
  ASSERT_TRUE(page());
  ASSERT_EQ(page()->dashboards.size(), 1u) << [&] {
    // Runs only when the check fails, and lists the requests made, which tells a load that was
    // never asked for from one that did not arrive.
    std::string all;
    for (const std::string& r : requests()) all += r + "\n";
    return all;
  }();
  EXPECT_EQ(page()->dashboards[0].id, "db-velocity");
  ASSERT_TRUE(page()->summary);
  EXPECT_EQ(page()->summary->id, "c-rate");
}

TEST_F(StudioRoot, OpeningTheConversationAlreadyShownKeepsItsPage) {
  state::app_mode::set_current(api::AppMode::Studio);
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  // The entity id stands for the view itself: an equal id means the same view was kept, with its
  // state, and not an equal one built in its place.
  auto shown = [&]() -> std::optional<gui::EntityId> {
    const auto* studio = root().page.as<app::main_page::StudioConversation>();
    return studio ? std::optional(studio->view.id()) : std::nullopt;
  };
  // Counts the loads of this conversation's pages, so a page that kept its view but loaded again
  // would also be noticed.
  auto page_loads = [&] {
    auto all = requests();
    return std::count(all.begin(), all.end(), std::string("GET /api/conversations/c-rate/pages"));
  };
  open_item(state::page::Conversation{"c-rate"});
  settle();
  auto first = shown();
  // Without this check, two missing pages would compare equal below.
  ASSERT_TRUE(first);
  EXPECT_EQ(page_loads(), 1);
  open_item(state::page::Conversation{"c-rate"});
  settle();
  EXPECT_EQ(shown(), first);
  EXPECT_EQ(page_loads(), 1);
  // Another conversation is a page of its own; the pick notice without one is kept as well.
  open_item(state::page::Conversation{"c-checkout"});
  settle();
  EXPECT_NE(shown(), first);
  open_item(state::page::Conversation{""});
  settle();
  auto empty = shown();
  open_item(state::page::Conversation{""});
  settle();
  EXPECT_EQ(shown(), empty);
}

TEST_F(StudioRoot, SavingTheFirstPageSaysWhyItFailedAndItsDashboardOpens) {
  state::app_mode::set_current(api::AppMode::Studio);
  route(R"({"method": "GET", "path": "/api/conversations/c-checkout/pages", "body": [{"path": "out/report.html", "name": "Report",
            "lastAt": 1765000000000, "mtimeMs": 1765000000000}]})");
  // Fails one request only, through "times", so that the second save further down can succeed.
  route(R"({"method": "POST", "path": "/api/dashboards", "status": 500, "body": {"error": "db down"}, "times": 1})");
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(state::page::Conversation{"c-checkout"});
  // The chat and its page actions come once the sidebar's data hands the page its summary.
  for (int i = 0; i < 300 && !window_->bounds_of("studio-page-save"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    notify_sidebar();
    // Bounds come from the last drawn frame, so the button is found only if each round draws
    // again.
    window_->draw();
  }
  click("studio-page-save");
  std::vector<std::string> notes;
  // Stops at the first round with a notice and takes all that are there, so the comparison below
  // also fails on a second one.
  for (int i = 0; i < 200 && notes.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    for (const auto& n : kit::root_of(window_->window())->read(t_.app()).notifications()) notes.emplace_back(n.view());
  }
  // The hub's own "db down" does not appear in the notice.
  EXPECT_EQ(notes, (std::vector<std::string>{"Could not save the dashboard: the server did not answer."}));

  route(R"({"method": "POST", "path": "/api/dashboards", "body": {"id": "db-report", "workspaceId": "w-demo", "title": "Report",
            "icon": "x", "conversationId": "c-checkout", "sourcePath": "out/report.html", "refreshRequestedAt": null,
            "createdAt": 1765900000000, "updatedAt": 1765900000000}})");
  // The failed save leaves the button usable: the same click now gets the new dashboard, and the
  // next one opens it.
  click("studio-page-save");
  click("studio-page-dashboard");
  // Opening is not complete right after the click, so the page kind is awaited before the location
  // is compared.
  for (int i = 0; i < 200 && kind() != app::PageKind::Dashboard; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
  }
  EXPECT_EQ(location(), state::PageLocation(state::page::Dashboard{"db-report"}));
}

// A conversation the sidebar's list does not hold yet (one just started) is on its way, not gone:
// its page waits for it instead of asking the user to pick one.
TEST_F(StudioRoot, AConversationNotListedYetWaitsInsteadOfAskingForAPick) {
  state::app_mode::set_current(api::AppMode::Studio);
  // Only the first list is empty; the reload below has to get one that holds "c-checkout".
  route(R"({"method": "GET", "path": "/api/conversations", "body": [], "times": 1})");
  open(R"({"workspace": "w-demo", "pages": {}, "folds": {}})");
  open_item(state::page::Conversation{"c-checkout"});
  notify_sidebar();
  window_->draw();
  // Makes sure the studio page is what is shown; on any other page the missing notice would prove
  // nothing.
  ASSERT_TRUE(root().page.as<app::main_page::StudioConversation>());
  EXPECT_FALSE(window_->bounds_of("studio-notice")) << "the page said the conversation is gone before it was listed";

  // Once listed, the chat shows; a list without it afterwards means it went away.
  sidebar().request_reload();
  // Waits for the reloaded list to reach the page, which takes both the background answer and a
  // sync.
  for (int i = 0; i < 300 && !root().page.as<app::main_page::StudioConversation>()->view.read(t_.app()).summary; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    notify_sidebar();
  }
  ASSERT_TRUE(root().page.as<app::main_page::StudioConversation>()->view.read(t_.app()).summary);
  window_->draw();
  EXPECT_FALSE(window_->bounds_of("studio-notice"));
  // Without "times" this list stays empty for every later request. The same empty list meant
  // waiting at the start; now that the page has held a summary, it means the conversation is gone.
  route(R"({"method": "GET", "path": "/api/conversations", "body": []})");
  sidebar().request_reload();
  // Waits for the opposite change: a sync with the new list has to take the summary away before
  // the notice can show.
  for (int i = 0; i < 300 && root().page.as<app::main_page::StudioConversation>()->view.read(t_.app()).summary; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    notify_sidebar();
  }
  EXPECT_TRUE(wait_shown("studio-notice-title"));
}

}  // namespace
