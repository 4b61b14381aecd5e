// The issue page's column scrolls under the wheel when the issue is taller than the window.
#include <gtest/gtest.h>

#include <string>

#include "../support/hub_page.h"
#include "page_connection.h"
#include "views/issue_page/page.h"

namespace {

// Feeds the page a canned issue with enough comments to overflow a small window, then compares
// where the title sits before and after a wheel event.
class IssuePageScroll : public test_support::HubPageTest {};

TEST_F(IssuePageScroll, TheWheelScrollsALongIssue) {
  std::string comments;
  // The comma goes before each entry but the first, so the joined text is a valid JSON array body:
  // ids run from c0 to c29.
  for (int i = 0; i < 30; ++i)
    comments += std::string(i ? "," : "") + R"({"id": "c)" + std::to_string(i) +
                R"(", "issueId": "i-2", "author": "owner", "content": "comment", "createdAt": 1})";
  auto client = issue_page_test::client();
  const std::string route = R"({"method": "GET", "path": "/api/issues/i-2", "body": {"id": "i-2", "identifier": "DEMO-2",
    "workspaceId": "w-demo", "number": 2, "title": "Long", "status": "todo", "priority": "none", "labelIds": [], "links": [],
    "position": 1, "createdBy": "owner", "createdAt": 1, "updatedAt": 1, "content": "x", "activity": [], "comments": [)" +
                            comments + "]}}";
  // The local string hides the inherited method of the same name, hence `this->`. The route must
  // be in place before the page opens and loads the issue.
  this->route(route);
  auto page = open_page<IssuePage>([&](gui::Window& w, gui::App& cx) { return IssuePage::make(cx, client, "i-2", w.id()); },
                                   1000, 600);
  settle();
  ASSERT_EQ(page.read(t.app()).load_state, IssuePage::LoadState::Loaded);
  const auto before = w->bounds_of("issue-title");
  ASSERT_TRUE(before);
  w->simulate_scroll("issue-scroll", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-400)));
  settle();
  const auto after = w->bounds_of("issue-title");
  ASSERT_TRUE(after);
  // The title must rise by more than 100 px, not the full 400, so the check does not depend on the
  // exact distance scrolled.
  EXPECT_LT(after->origin.y, before->origin.y - gui::px(100));
}

}  // namespace
