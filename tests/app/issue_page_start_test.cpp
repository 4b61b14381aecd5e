// An agent started from an issue's page: the hub is asked, and the page loads the issue again so
// that it shows what the start changed.
#include <thread>

#include "root_fixture.h"
#include "views/issue_page/page.h"

namespace {

class IssuePageStart : public RootTest {};

TEST_F(IssuePageStart, TheStartedAgentReloadsTheIssue) {
  route(R"({"method": "POST", "path": "/api/issues/i-1/start", "body": {"issue": {"id": "i-1", "identifier": "DEMO-1",
           "workspaceId": "w-demo", "number": 1, "title": "Login redirects back to the sign-in page", "status": "in_progress",
           "priority": "high", "labelIds": [], "parentId": null, "links": [], "position": 1, "dueDate": null, "estimate": null,
           "createdBy": "owner", "reviewedAt": null, "createdAt": 1, "updatedAt": 2, "completedAt": null, "archivedAt": null},
           "spaceId": "s-web", "tabId": "t-web-2", "conversationId": "c-new"}})");
  open();
  open_item(state::page::Issue{"i-1"});
  settle();
  ASSERT_EQ(kind(), app::PageKind::Issue);
  gui::Entity<::IssuePage> page = root().page.as<app::main_page::Issue>()->view;
  click("issue-start-agent");
  ASSERT_TRUE(window_->bounds_of("start-agent")) << "no start dialog";
  clear_log();
  click("start-agent");
  // The dialog closes once the hub has answered.
  for (int i = 0; i < 200 && window_->bounds_of("start-agent"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    window_->draw();
  }
  ASSERT_FALSE(window_->bounds_of("start-agent"));
  ASSERT_TRUE(requested("POST /api/issues/i-1/start"));
  settle();
  window_->draw();
  settle();
  // The page has gone back to the hub for the issue, or does so when it is next drawn (the reveal
  // of the new agent may show another page meanwhile).
  const bool reloaded = requested("GET /api/issues/i-1") || page.read(t_.app()).reload_requested;
  EXPECT_TRUE(reloaded);
}

}  // namespace
