// Without a first project, the last screen's "Start agent" starts the agent where it says it
// will: in the workspace's Documents space, not in the first space of the tree.
#include <gtest/gtest.h>

#include "../support/scene_text.h"
#include "onboarding_fixture.h"

namespace {

using onboarding::Stage;

TEST_F(OnboardingTest, WithoutAProjectTheFirstAgentStartsInDocuments) {
  // The demo's Documents space answers a new agent tab.
  route(R"({"method": "POST", "path": "/api/spaces/s-notes/tabs", "status": 200, "body": {"id": "t-notes-1",
    "spaceId": "s-notes", "number": 1, "name": null, "label": "1", "labelSource": "number", "naming": "agent",
    "panes": [{"id": "p-notes-1", "number": 1, "name": null, "label": "1", "conversationId": "c-notes-1", "mode": null,
    "activity": null, "tool": null, "title": null, "file": null, "waiting": null}],
    "layout": {"kind": "pane", "paneId": "p-notes-1"}, "activity": null, "parentTabId": null, "preview": false, "createdBy": null}})");
  start();
  go_to(Stage::Done);
  ASSERT_NE(no_spaces(scene_text(*window_)).find("OpensanagentinDocuments"), std::string::npos);
  clear_log();
  click("next-agent");
  wait(std::chrono::seconds(1));
  EXPECT_FALSE(root().onboarding);
  EXPECT_EQ(bodies("POST", "/api/spaces/s-notes/tabs").size(), 1u);
  EXPECT_EQ(count_prefix("POST /api/spaces/s-web/tabs"), 0u);
  EXPECT_EQ(count_prefix("POST /api/spaces/s-api/tabs"), 0u);
  EXPECT_EQ(location(), state::PageLocation(state::page::Space{"s-notes"}));  // and shows it there
}

}  // namespace
