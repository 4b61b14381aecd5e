// The issues page when the hub's issues cannot be read: it says why, instead of staying blank, and
// shows the issues once an answer can be read.
#include "root_fixture.h"
#include "../support/ui_fixture.h"

namespace {

TEST_F(RootTest, IssuesThatCannotBeReadAreSaidSoOnTheIssuesPage) {
  // A newer hub's status word this client does not know fails the whole list.
  route(R"({"method": "GET", "path": "/api/issues", "body": [{"id": "i-1", "identifier": "DEMO-1", "workspaceId": "w-demo",
      "number": 1, "title": "One", "status": "started", "priority": "none", "labelIds": [], "parentId": null, "links": [],
      "position": 1, "dueDate": null, "estimate": null, "createdBy": "owner", "reviewedAt": null, "createdAt": 1,
      "updatedAt": 1, "completedAt": null, "archivedAt": null}]})");
  open(session_with_page(R"({"kind": "issues", "view": "active"})"));
  bool said = false;
  for (int i = 0; i < 200 && !said; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settle();
    window_->draw();
    said = views_test::all_text(window_->scene()).find("Theissuescouldnotbeloaded") != std::string::npos;
  }
  EXPECT_TRUE(said) << views_test::all_text(window_->scene());
  // The reason, in the user's words rather than the reader's ("unknown variant `started` ... column 93").
  const std::string shown = views_test::all_text(window_->scene());
  EXPECT_NE(shown.find("Theserver'sanswercouldnotberead."), std::string::npos) << shown;
  EXPECT_EQ(shown.find("unknownvariant"), std::string::npos) << shown;
}

}  // namespace

// A first start knows no workspace until the hub lists them; the empty list held for no workspace
// said nothing about the one then shown, yet hid its failure behind "No active issues".
TEST_F(RootTest, IssuesThatCannotBeReadOnAFirstStartAreSaidSoToo) {
  route(R"({"method": "GET", "path": "/api/issues", "query": {"workspace": "w-demo"}, "status": 500,
            "body": {"error": "The issue store is offline"}})");
  // The workspaces come late, so the feeds run first for no workspace.
  route(R"({"method": "GET", "path": "/api/workspaces", "delayMs": 300,
            "body": [{"id": "w-demo", "name": "Demo workspace", "spaceCount": 4}]})");
  open();  // no session: the sidebar learns its workspace from the hub
  click("issues");
  bool said = false;
  for (int i = 0; i < 200 && !said; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    t_.advance_clock(std::chrono::milliseconds(250));  // the feeds ask again for the workspace learnt
    settle();
    window_->draw();
    said = views_test::all_text(window_->scene()).find("Theissuestoreisoffline") != std::string::npos;
  }
  EXPECT_TRUE(said) << views_test::all_text(window_->scene());
  EXPECT_EQ(views_test::all_text(window_->scene()).find("Noactiveissues"), std::string::npos);
}
